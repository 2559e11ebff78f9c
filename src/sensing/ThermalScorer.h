#pragma once

#include <optional>
#include <vector>

#include "sensing/ThermalModel.h"

namespace torrivane {

// Turns one reading, the previous score and the temperature anchors into the
// next score. Stateless: the previous score is kept by the thermal engine.
// The operating system's signals set a floor; a hot sensor can only raise it.
class ThermalScorer {
public:
    ThermalScore score(const ThermalReading& reading, const std::optional<ThermalScore>& previousScore,
                       const ThermalTemperatureThresholds& thresholds) const;

    // The largest plausible cpu, gpu or other sensor temperature; battery,
    // storage and power sensors never count.
    std::optional<double> hottestSensorTemperature(const std::vector<TemperatureReading>& temperatures) const;

    // The temperature curve, 0 to 100, tested from the top band down so that
    // equal or out-of-order anchors never divide by zero or a negative span.
    int temperatureScore(double celsius, const ThermalTemperatureThresholds& thresholds) const;
};

} // namespace torrivane
