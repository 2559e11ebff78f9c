#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "sensing/SystemThermalStateProvider.h"
#include "sensing/TemperatureSensorProviding.h"
#include "sensing/ThermalScorer.h"

namespace torrivane {

// Runs one thermal sample: the operating system's reading, the sensors when
// the configuration asks for them, scored against the previous sample.
// Callable from any thread; `sample` and `reset` run one at a time.
class ThermalEngine {
public:
    // Over the machine's own system signals.
    explicit ThermalEngine(std::shared_ptr<TemperatureSensorProviding> sensorProvider);
    ThermalEngine(std::shared_ptr<TemperatureSensorProviding> sensorProvider,
                  SystemThermalStateProvider systemProvider);

    ThermalScore sample(const ThermalEngineConfiguration& configuration);

    // Forgets the previous score, so the next sample's trend is stable.
    void reset();

    std::optional<ThermalScore> previousScore() const;

private:
    mutable std::mutex mutex_;
    SystemThermalStateProvider systemProvider_;
    std::shared_ptr<TemperatureSensorProviding> sensorProvider_;
    ThermalScorer scorer_;
    std::optional<ThermalScore> previousScore_;
};

} // namespace torrivane
