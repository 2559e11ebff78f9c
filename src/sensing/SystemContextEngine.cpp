/*
 * Builds one context value per call by asking the two providers and then feeding the score to the
 * pressure tracker. The snapshot and the reset share one mutex, so a reset can't fall in the
 * middle of a tracker update.
 */
#include "sensing/SystemContextEngine.h"

namespace torrivane {

SystemContextEngine::SystemContextEngine(std::shared_ptr<DisplayContextProviding> displayProvider,
                                         std::shared_ptr<PowerContextProviding> powerProvider,
                                         ThermalLevel minimumLevel, double minimumDuration)
    : displayProvider_(std::move(displayProvider)), powerProvider_(std::move(powerProvider)),
      pressureTracker_(SustainedThermalPressureConfiguration::memberwise(minimumLevel, minimumDuration)) {}

SystemContextSnapshot SystemContextEngine::snapshot(const std::optional<ThermalScore>& score, Date now) {
    // Held during the provider calls too, so a provider must not call back into this engine: the
    // mutex is not recursive.
    const std::lock_guard lock(mutex_);
    // A null provider counts as unavailable.
    const DisplayContextSnapshot displays =
        displayProvider_ ? displayProvider_->currentDisplayContext() : DisplayContextSnapshot::unavailable;
    const PowerContextSnapshot power =
        powerProvider_ ? powerProvider_->currentPowerContext() : PowerContextSnapshot::unavailable;
    const SustainedThermalPressureSnapshot sustained = pressureTracker_.update(score, now);
    return SystemContextSnapshot{displays, power, sustained, now};
}

void SystemContextEngine::reset() {
    const std::lock_guard lock(mutex_);
    pressureTracker_.reset();
}

} // namespace torrivane
