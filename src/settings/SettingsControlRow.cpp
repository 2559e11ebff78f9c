/*
 * Lays out a row label and an optional trailing control in one horizontal line; the layout on the
 * row takes over both as children.
 */
#include "settings/SettingsControlRow.h"

#include <QHBoxLayout>

#include "settings/RowLabel.h"

namespace torrivane {

SettingsControlRow::SettingsControlRow(const QString& title, std::string_view symbolName, std::optional<QString> detail,
                                       std::optional<QString> helpText, QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    label_ = new RowLabel(title, symbolName, std::move(detail), std::move(helpText));
    // The label alone has a stretch factor, so it takes the spare width and keeps the control at
    // the trailing edge.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addSpacing(8); // the spacer's least width
    // A null control is allowed and leaves just the label.
    if (content_) {
        row->addWidget(content_, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace torrivane
