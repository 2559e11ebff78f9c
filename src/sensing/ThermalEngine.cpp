/*
 * Takes a system reading, adds sensor temperatures on request, scores the result and keeps the
 * score for the next sample's trend, all under one mutex.
 */
#include "sensing/ThermalEngine.h"

namespace torrivane {

ThermalEngine::ThermalEngine(std::shared_ptr<TemperatureSensorProviding> sensorProvider)
    : ThermalEngine(std::move(sensorProvider), SystemThermalStateProvider()) {}

ThermalEngine::ThermalEngine(std::shared_ptr<TemperatureSensorProviding> sensorProvider,
                             SystemThermalStateProvider systemProvider)
    : systemProvider_(systemProvider), sensorProvider_(std::move(sensorProvider)) {}

// The lock is held through the sensor read as well, so `previousScore` waits for a sample in
// progress and never sees a half-finished one.
ThermalScore ThermalEngine::sample(const ThermalEngineConfiguration& configuration) {
    std::lock_guard lock(mutex_);
    // The reading's moment is taken here, before any sensor is read.
    ThermalReading reading = systemProvider_.currentReading();
    // A null sensor provider is accepted and leaves the system reading as it is.
    if (configuration.usesExperimentalSensors && sensorProvider_) {
        reading = reading.merging(sensorProvider_->readTemperatures());
    }
    const ThermalScore score = scorer_.score(reading, previousScore_, configuration.thresholds);
    previousScore_ = score;
    return score;
}

void ThermalEngine::reset() {
    std::lock_guard lock(mutex_);
    previousScore_.reset();
}

std::optional<ThermalScore> ThermalEngine::previousScore() const {
    std::lock_guard lock(mutex_);
    return previousScore_;
}

} // namespace torrivane
