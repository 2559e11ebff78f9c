#pragma once

#include <functional>
#include <optional>

#include "app/Scheduler.h"
#include "menubar/theme/Theme.h"

namespace torrivane {

// Drives one animation token's ease-in-out curve through a scheduler: after
// `start`, `onFrame` receives the eased progress (0 to 1) about sixty times a
// second and 1 exactly once at the end. Destroying or restarting it cancels
// the frames still pending, so an owner may hold it by value.
class EaseInOutAnimation {
public:
    EaseInOutAnimation(Scheduler& scheduler, Animation animation, std::function<void(double progress)> onFrame);
    ~EaseInOutAnimation();
    EaseInOutAnimation(const EaseInOutAnimation&) = delete;
    EaseInOutAnimation& operator=(const EaseInOutAnimation&) = delete;

    void start();
    // Stops where it is; no further frame.
    void stop();
    bool isRunning() const { return pendingFrame.has_value(); }

    // The ease-in-out curve at a linear fraction 0 to 1 of the duration.
    static double easeInOut(double fraction);

private:
    void scheduleFrame();
    void frame();

    Scheduler& scheduler_;
    Animation animation_;
    std::function<void(double)> onFrame_;
    Date startedAt{};
    std::optional<Scheduler::TimerID> pendingFrame;
};

} // namespace torrivane
