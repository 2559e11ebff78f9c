#include "settings/EaseInOutAnimation.h"

#include <algorithm>
#include <chrono>

namespace torrivane {
namespace {

constexpr double frameInterval = 1.0 / 60.0;
constexpr double endTolerance = 1e-4;

} // namespace

EaseInOutAnimation::EaseInOutAnimation(Scheduler& scheduler, Animation animation,
                                       std::function<void(double progress)> onFrame)
    : scheduler_(scheduler), animation_(animation), onFrame_(std::move(onFrame)) {}

EaseInOutAnimation::~EaseInOutAnimation() {
    stop();
}

double EaseInOutAnimation::easeInOut(double fraction) {
    const double t = std::clamp(fraction, 0.0, 1.0);
    // The cubic ease-in-out: slow at both ends, symmetric about the middle.
    return t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
}

void EaseInOutAnimation::start() {
    stop();
    startedAt = scheduler_.now();
    scheduleFrame();
}

void EaseInOutAnimation::stop() {
    if (pendingFrame) {
        scheduler_.cancel(*pendingFrame);
        pendingFrame.reset();
    }
}

void EaseInOutAnimation::scheduleFrame() {
    // The last frame falls exactly at the end of the duration.
    const double elapsed = std::chrono::duration<double>(scheduler_.now() - startedAt).count();
    const double delay = std::clamp(animation_.durationSeconds - elapsed, 0.0, frameInterval);
    pendingFrame = scheduler_.schedule(seconds(delay), [this] { frame(); });
}

void EaseInOutAnimation::frame() {
    pendingFrame.reset();
    const double elapsed = std::chrono::duration<double>(scheduler_.now() - startedAt).count();
    const double fraction = animation_.durationSeconds > 0 ? elapsed / animation_.durationSeconds : 1.0;
    // Dates are seconds since 1970 in a double: the last frame may land a few
    // hundred nanoseconds short of the end, which is the end.
    if (animation_.durationSeconds - elapsed > endTolerance) {
        scheduleFrame();
        onFrame_(easeInOut(fraction));
    } else {
        onFrame_(1.0);
    }
}

} // namespace torrivane
