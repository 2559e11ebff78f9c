/*
 * Shows one process as a caption above a line of icon, name and CPU share. setOffender fills the
 * line and stores the percentage, and formatShare turns that number into text, both for a new
 * offender and after a locale change.
 */
#include "menubar/TopProcessOffenderPopoverRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "menubar/PopoverText.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/PercentText.h"
#include "settings/ProcessIconView.h"

namespace torrivane {

TopProcessOffenderPopoverRow::TopProcessOffenderPopoverRow(const ApplicationIconSource* icons, QWidget* parent)
    : QWidget(parent),
      caption_(new PopoverText(QtTheme::font(Theme::Typography::caption), PopoverText::Color::secondary, false)),
      icon_(new ProcessIconView(icons, iconSize)),
      name_(new PopoverText(QtTheme::interFont(Theme::Fonts::medium, 11), PopoverText::Color::primary, false)),
      share_(new PopoverText(QtTheme::font(Theme::Typography::monoSmall), PopoverText::Color::primary, false)) {
    caption_->setText(QStringLiteral("Highest CPU Usage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 3);
    layout->setSpacing(8);
    layout->addWidget(caption_);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(icon_);
    // The name alone stretches, so it takes the width that the icon and the share leave.
    line->addWidget(name_, 1);
    line->addWidget(share_);
    layout->addLayout(line);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    share_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TopProcessOffenderPopoverRow::setOffender(const ProcessOffender& offender) {
    icon_->setOffender(offender);
    name_->setText(QString::fromStdString(offender.displayName()));
    cpuPercent_ = offender.cpuPercent();
    formatShare();
}

void TopProcessOffenderPopoverRow::formatShare() {
    share_->setText(formatPercent(cpuPercent_, 2));
    // The width follows each new text, since the fixed size policy and this width keep the layout
    // from squeezing the number.
    share_->setFixedWidth(share_->sizeHint().width());
}

void TopProcessOffenderPopoverRow::changeEvent(QEvent* event) {
    // Only the share is rebuilt, from the stored percentage; the caption and name do not depend on
    // the locale here.
    if (event->type() == QEvent::LocaleChange) {
        formatShare();
    }
    QWidget::changeEvent(event);
}

} // namespace torrivane
