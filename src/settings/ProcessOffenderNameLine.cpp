/*
 * Shows a consumer's name with an optional count badge beside it. Both widgets are created once,
 * and setOffender only changes their content and the badge's visibility.
 */
#include "settings/ProcessOffenderNameLine.h"

#include <QHBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/ProcessCountBadge.h"
#include "settings/TextLabel.h"

namespace torrivane {

ProcessOffenderNameLine::ProcessOffenderNameLine(QWidget* parent)
    : QWidget(parent), name(new TextLabel({}, QtTheme::interFont(Theme::Fonts::medium, 11), ThemeColor::primary())),
      badge_(new ProcessCountBadge(0)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(name, 0, Qt::AlignVCenter);
    layout->addWidget(badge_, 0, Qt::AlignVCenter);
    // The trailing stretch takes the spare width, which keeps the badge next to the name.
    layout->addStretch(1);
    badge_->hide();
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProcessOffenderNameLine::setOffender(const ProcessOffender& offender) {
    name->setText(QString::fromStdString(offender.displayName()));
    // No value means no badge. The count is set before showing, so an old number never appears.
    if (const auto count = ProcessCountBadge::countFor(offender.processCount())) {
        badge_->setCount(*count);
        badge_->show();
    } else {
        badge_->hide();
    }
}

} // namespace torrivane
