#pragma once

#include <optional>

#include "platform/Date.h"
#include "sensing/SystemContextModel.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// Measures how long the thermal level has stayed at or above the configured
// minimum. Moving within that range (serious to critical and back) keeps the
// stretch; one cycle below it, or one without a score, ends it.
//
// A plain value: the context engine that owns it serialises the calls.
class SustainedThermalPressureTracker {
public:
    explicit SustainedThermalPressureTracker(SustainedThermalPressureConfiguration configuration);

    // Starts, continues or ends the current stretch with the cycle's score.
    SustainedThermalPressureSnapshot update(const std::optional<ThermalScore>& score, Date now);

    void reset();

    const SustainedThermalPressureConfiguration& configuration() const { return configuration_; }
    // When the current stretch began; absent when there is none.
    std::optional<Date> activeStart() const { return activeStart_; }

private:
    SustainedThermalPressureConfiguration configuration_;
    std::optional<Date> activeStart_;
};

} // namespace torrivane
