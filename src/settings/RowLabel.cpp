/*
 * Assembles a settings row's label once, in its constructor: the symbol on the left, and the title
 * line with the optional detail stacked beside it. The optional parts are created only when
 * needed, so their accessors can return null.
 */
#include "settings/RowLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SettingsHelpButton.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {

RowLabel::RowLabel(const QString& titleText, std::string_view symbolName, std::optional<QString> detailText,
                   std::optional<QString> helpText, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    const QFont titleFont = QtTheme::font(Theme::Typography::subheadline);
    symbol = new SymbolView(symbolName, 12, ThemeColor::secondary(), 16);
    // The icon column is as tall as the title line, so the glyph sits beside the title.
    symbol->setFixedHeight(QFontMetrics(titleFont).height());
    // Top alignment keeps the symbol beside the title when a detail makes the row taller.
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(4);
    title = new TextLabel(titleText, titleFont, ThemeColor::primary());
    titleLine->addWidget(title, 0, Qt::AlignVCenter);
    // Only presence counts here, while the detail below must also have text: an empty help text
    // still makes a button, an empty detail makes no label.
    if (helpText) {
        help = new SettingsHelpButton(*helpText);
        titleLine->addWidget(help, 0, Qt::AlignVCenter);
    }
    // Keeps the help button right after the title.
    titleLine->addStretch(1);
    column->addLayout(titleLine);

    if (detailText && !detailText->isEmpty()) {
        detail = new TextLabel(*detailText, QtTheme::font(Theme::Typography::caption), ThemeColor::secondary(), 2);
        column->addWidget(detail);
    }
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

} // namespace torrivane
