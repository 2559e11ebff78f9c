/*
 * Builds a row of two labels with a stretch between them that takes the spare width and so keeps
 * the value at the far end.
 */
#include "menubar/DetailRow.h"

#include <QHBoxLayout>

#include "settings/TextLabel.h"

namespace torrivane {

DetailRow::DetailRow(const QString& titleText, const QString& valueText, const QFont& font, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title = new TextLabel(titleText, font, ThemeColor::secondary());
    // The layout cannot squeeze the title below this, however long the value is.
    title->setMinimumWidth(title->naturalWidth() + 1);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    value = new TextLabel(valueText, font, ThemeColor::primary());
    value->setAlignment(Qt::AlignTrailing);
    row->addWidget(value, 0, Qt::AlignVCenter);
}

} // namespace torrivane
