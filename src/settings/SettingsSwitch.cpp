/*
 * Draws and animates a two-state switch that keeps its value apart from its knob position. A click
 * runs flip, which changes the value at once and lets the animation bring the knob after it. setOn
 * stops the animation and puts the knob straight at its end. Painting takes the track colour from
 * the value and the knob from the position.
 */
#include "settings/SettingsSwitch.h"

#include <QPainter>
#include <QPainterPath>

#include "app/QtScheduler.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"

namespace torrivane {
namespace {

constexpr int knobInset = 2;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

} // namespace

SettingsSwitch::SettingsSwitch(bool isOn, QWidget* parent) : SettingsSwitch(isOn, QtScheduler::shared(), parent) {}

SettingsSwitch::SettingsSwitch(bool isOn, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent), isOn_(isOn), knobPosition_(isOn ? 1 : 0),
      animation(scheduler, Theme::Motion::quick, [this](double progress) {
          const double target = isOn_ ? 1 : 0;
          knobPosition_ = animationFrom + (target - animationFrom) * progress;
          update();
      }) {
    setFixedSize(trackSize);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Switch"));
    PointingHandCursor::attach(this);
    connect(this, &QAbstractButton::clicked, this, &SettingsSwitch::flip);
}

void SettingsSwitch::setOn(bool on) {
    // An owner that echoes the value just flipped returns here, so the running slide is not cut
    // short.
    if (on == isOn_) {
        return;
    }
    animation.stop();
    isOn_ = on;
    knobPosition_ = on ? 1 : 0;
    update();
}

void SettingsSwitch::flip() {
    isOn_ = !isOn_;
    // Starting from the knob's present place avoids a jump when a flip comes in mid-slide: from
    // 0.6, turned back towards 0, it stands at 0.3 when progress is 0.5.
    animationFrom = knobPosition_;
    animation.start();
    // Emitted last, so a listener that answers with setOn and the old value can still stop the
    // slide.
    emit toggledByUser(isOn_);
}

QRectF SettingsSwitch::knobRect() const {
    // 40 - 16 - 2 * 2 leaves 20 points of travel, so the knob's left edge runs from 2 to 22.
    const double travel = trackSize.width() - knobSide - 2 * knobInset;
    return {knobInset + travel * knobPosition_, double(knobInset), double(knobSide), double(knobSide)};
}

// Narrows the clickable area to the capsule; the corners outside its rounded ends take no click.
bool SettingsSwitch::hitButton(const QPoint& position) const {
    return capsule(QRectF(QPointF(0, 0), QSizeF(trackSize))).contains(QPointF(position));
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QtTheme::color(isOn_ ? Theme::Colors::flame : Theme::Colors::slate));
    painter.drawPath(capsule(QRectF(QPointF(0, 0), QSizeF(trackSize))));

    const QRectF knob = knobRect();
    // The knob's shadow: black at 0.28, one point down, softly blurred.
    for (int ring = 0; ring < 2; ++ring) {
        const double spread = 0.5 + ring * 0.5;
        painter.setBrush(QColor(0, 0, 0, int(0.28 * 255 / (ring + 2))));
        painter.drawEllipse(knob.translated(0, 1).adjusted(-spread, -spread, spread, spread));
    }
    painter.setBrush(QtTheme::color(Theme::Colors::knob));
    painter.drawEllipse(knob);
}

} // namespace torrivane
