/*
 * Lays out one step and eases its content between the active and inactive opacity. The constructor
 * builds the marker, title and opacity effect, then lets setActive put them in their first state.
 * setActive is where the state changes afterwards; the opacity reaches the effect through
 * applyContentOpacity, either at once or from the animation's ticks. The glow is painted by this
 * widget because it spreads past the marker's own rectangle.
 */
#include "menubar/TimelineStepView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

// The complete marker's glow: lime at 0.2, radius 8, 3 points down.
void drawGlow(QPainter& painter, const QRectF& disc) {
    const double radius = 8;
    const QPointF centre = disc.center() + QPointF(0, 3);
    QRadialGradient gradient(centre, disc.width() / 2 + radius);
    QColor lime = QtTheme::color(Theme::Colors::lime);
    // The colour stays flat up to this fraction of the gradient, then fades out. For a disc 30
    // wide it is (15 - 4) / (15 + 8), about 0.48.
    const double inner = (disc.width() / 2 - radius / 2) / (disc.width() / 2 + radius);
    lime.setAlphaF(0.2f);
    gradient.setColorAt(0, lime);
    gradient.setColorAt(inner, lime);
    lime.setAlphaF(0);
    gradient.setColorAt(1, lime);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, disc.width() / 2 + radius, disc.width() / 2 + radius);
}

} // namespace

TimelineStepView::TimelineStepView(TimelineMarker markerValue, const QString& titleText, bool isActive,
                                   QWidget* content, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), content_(content), opacityAnimation(scheduler, Theme::Motion::standard, [this](double progress) {
          // The target is read on each tick and the start is opacityFrom: fading out from 1.0,
          // half progress gives 1.0 + (0.48 - 1.0) * 0.5 = 0.74.
          const double target = isActive_ ? 1.0 : inactiveContentOpacity;
          applyContentOpacity(opacityFrom + (target - opacityFrom) * progress);
      }) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* markerColumn = new QVBoxLayout;
    markerColumn->setContentsMargins(0, 1, 0, 0);
    marker = new TimelineMarkerView(std::move(markerValue), isActive, scheduler);
    markerColumn->addWidget(marker);
    markerColumn->addStretch(1);
    row->addLayout(markerColumn);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title = new TextLabel(titleText, QtTheme::interFont(Theme::Fonts::bold, 14), ThemeColor::primary());
    column->addWidget(title);
    contentEffect = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(contentEffect);
    column->addWidget(content_);
    row->addLayout(column, 1);
    // Inverted so that setActive sees a change and applies the first opacity; with equal values it
    // would leave the effect untouched.
    isActive_ = !isActive;
    setActive(isActive);
}

void TimelineStepView::setMarker(TimelineMarker markerValue) {
    marker->setMarker(std::move(markerValue));
}

void TimelineStepView::setActive(bool isActive, bool animated) {
    const bool changed = isActive != isActive_;
    isActive_ = isActive;
    marker->setActive(isActive);
    title->setColor(isActive ? ThemeColor::primary() : ThemeColor::secondary());
    if (animated && changed) {
        // Starting from the opacity now in effect keeps a reversal in mid-fade from jumping.
        opacityFrom = contentOpacity();
        opacityAnimation.start();
    } else if (changed) {
        // A fade still running would overwrite the opacity set next.
        opacityAnimation.stop();
        applyContentOpacity(isActive ? 1.0 : inactiveContentOpacity);
    }
}

void TimelineStepView::applyContentOpacity(double opacity) {
    contentEffect->setOpacity(opacity);
    // Fully opaque content needs no offscreen pass.
    contentEffect->setEnabled(opacity < 1.0);
}

double TimelineStepView::contentOpacity() const {
    // A disabled effect draws the content fully opaque, whatever opacity it holds.
    return contentEffect->isEnabled() ? contentEffect->opacity() : 1.0;
}

void TimelineStepView::paintEvent(QPaintEvent*) {
    if (!marker->drawsGlow()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlow(painter, QRectF(marker->geometry()));
}

} // namespace torrivane
