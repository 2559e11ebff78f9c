/*
 * Builds a settings page section as one vertical stack of two layouts, the header and below it the
 * column of rows. The constructor makes both, and addContent then appends rows to the column in
 * call order. The rows become children of the section through its layout.
 */
#include "settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {

SettingsSection::SettingsSection(const QString& titleText, std::string_view symbolName, int contentTopSpacing,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The stack holds just the header and the content, so this gap falls between those two and
    // leaves the distance between rows alone.
    stack->setSpacing(contentTopSpacing);

    // The header is a label: the icon, a small gap, the title.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    const QFont titleFont = QtTheme::font(Theme::Typography::subheadline);
    header->addWidget(new SymbolView(symbolName, titleFont.pixelSize(), ThemeColor::primary()), 0, Qt::AlignVCenter);
    title = new TextLabel(titleText, titleFont, ThemeColor::primary());
    header->addWidget(title, 1, Qt::AlignVCenter);
    stack->addLayout(header);

    content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    stack->addLayout(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsSection::addContent(QWidget* row) {
    content->addWidget(row);
}

} // namespace torrivane
