#include "sensing/SustainedThermalPressureTracker.h"

namespace torrivane {

SustainedThermalPressureTracker::SustainedThermalPressureTracker(SustainedThermalPressureConfiguration configuration)
    : configuration_(configuration) {}

SustainedThermalPressureSnapshot SustainedThermalPressureTracker::update(const std::optional<ThermalScore>& score,
                                                                         Date now) {
    const ThermalLevel minimumLevel = configuration_.minimumLevel();
    if (!score || score->level() < minimumLevel) {
        activeStart_.reset();
        return SustainedThermalPressureSnapshot(
            false, 0.0, score ? std::optional<ThermalLevel>(score->level()) : std::nullopt, minimumLevel);
    }
    if (!activeStart_) {
        activeStart_ = now;
    }
    // A clock that stepped back gives a negative stretch: not sustained, shown
    // as 0, and the start is kept. NaN compares false and is clamped to 0.
    const double duration = (now - *activeStart_).count();
    return SustainedThermalPressureSnapshot(duration >= configuration_.minimumDuration(), duration, score->level(),
                                            minimumLevel);
}

void SustainedThermalPressureTracker::reset() {
    activeStart_.reset();
}

} // namespace torrivane
