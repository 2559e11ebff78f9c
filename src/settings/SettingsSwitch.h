#pragma once

#include <optional>

#include <QAbstractButton>

#include "settings/EaseInOutAnimation.h"

namespace torrivane {

class Scheduler;

// The settings switch: a 40 x 20 capsule, the accent when on and grey when
// off, with a light knob 2 points inside the track at the end its value names.
// A click flips the value and slides the knob across in the quick motion;
// `setOn` shows a value from its owner at once and reports nothing back.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize trackSize{40, 20};
    static constexpr int knobSide = 16;

    explicit SettingsSwitch(bool isOn = false, QWidget* parent = nullptr);
    SettingsSwitch(bool isOn, Scheduler& scheduler, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    // Shows the owner's value; emits nothing.
    void setOn(bool on);
    // Where the knob is, 0 at the leading end and 1 at the trailing end.
    double knobPosition() const { return knobPosition_; }
    // The knob's frame within the switch.
    QRectF knobRect() const;

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

signals:
    // The user flipped the switch.
    void toggledByUser(bool isOn);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void flip();

    bool isOn_;
    double knobPosition_;
    double animationFrom = 0;
    EaseInOutAnimation animation;
};

} // namespace torrivane
