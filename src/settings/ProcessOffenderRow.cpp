/*
 * Lays out one clickable consumer row and refills it through setOffender, so a list can reuse it
 * for another consumer. The row keeps its own copy of the consumer, which serves whoever handles
 * the click and lets the share be formatted again later.
 */
#include "settings/ProcessOffenderRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PercentText.h"
#include "settings/ProcessIconView.h"
#include "settings/ProcessOffenderNameLine.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {

ThemeColor tertiaryLabelColor() {
    return SystemColor{SystemColorRole::secondary, 0.55};
}

ProcessOffenderRow::ProcessOffenderRow(const ApplicationIconSource* icons, QWidget* parent)
    : PlainContentButton(parent), icon(new ProcessIconView(icons, iconSize)), nameLine_(new ProcessOffenderNameLine),
      share(new TextLabel({}, QtTheme::font(Theme::Typography::monoSmall), ThemeColor::primary())),
      chevron_(new SymbolView("chevron.right", 9, tertiaryLabelColor())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(1);
    nameColumn->addWidget(nameLine_);
    // The name column alone stretches, which pushes the share and chevron to the right edge.
    layout->addLayout(nameColumn, 1);
    layout->addSpacing(8);
    layout->addWidget(share, 0, Qt::AlignVCenter);
    layout->addWidget(chevron_, 0, Qt::AlignVCenter);
    share->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    passClicksThrough();
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProcessOffenderRow::setOffender(const ProcessOffender& offender) {
    offender_ = offender;
    icon->setOffender(offender);
    nameLine_->setOffender(offender);
    share->setText(formatPercent(offender.cpuPercent(), 2));
}

// The share is stored as finished text, so a locale change has to format it again from the kept
// copy. The event can arrive before the first setOffender, when there is no consumer to format.
// The base class receives the event in either case.
void ProcessOffenderRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && offender_) {
        share->setText(formatPercent(offender_->cpuPercent(), 2));
    }
    PlainContentButton::changeEvent(event);
}

} // namespace torrivane
