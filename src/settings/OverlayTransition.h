#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QWidget;

namespace torrivane {

class EaseInOutAnimation;
class FadeScaleEffect;
class Scheduler;

// The overlays' entrance and exit: a fade combined with a scale from 0.98
// about the centre, in the quick motion. It belongs to the overlay it moves,
// so destroying the overlay stops it.
class OverlayTransition : public QObject {
    Q_OBJECT

public:
    static constexpr double startScale = 0.98;

    // Fades `overlay` in from nothing.
    static OverlayTransition* enter(QWidget& overlay, Scheduler& scheduler);
    // Fades it out; `finished` runs once it is gone (the overlay may then be deleted).
    static OverlayTransition* leave(QWidget& overlay, Scheduler& scheduler, std::function<void()> finished);

    ~OverlayTransition() override;

    // 0 when hidden, 1 when fully shown.
    double progress() const;
    bool isRunning() const;

private:
    OverlayTransition(QWidget& overlay, Scheduler& scheduler, bool entering, std::function<void()> finished);

    QWidget& overlay_;
    bool entering_;
    std::function<void()> finished_;
    FadeScaleEffect* effect;
    std::unique_ptr<EaseInOutAnimation> animation;
};

} // namespace torrivane
