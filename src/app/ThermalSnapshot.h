#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "menubar/theme/ThermalBand.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// The published, display-ready form of one thermal score. A default-made
// snapshot is the placeholder shown before the first cycle and after a stop.
struct ThermalSnapshot {
    ThermalBand band = ThermalBand::normal;
    ThermalLevel level = ThermalLevel::normal;
    int score = 0;
    double effectIntensity = 0;
    bool shouldTriggerEffects = false;
    double recommendedSamplingHz = 0.5;
    std::optional<double> temperatureCelsius;
    std::string temperatureText = "--";
    ThermalDataSource dataSource = ThermalDataSource::unavailable;
    SystemThermalState systemState = SystemThermalState::unavailable;
    ThermalPressureLevel pressureLevel = ThermalPressureLevel::unavailable;
    ThermalTrend trend = ThermalTrend::stable;

    static const ThermalSnapshot placeholder;

    ThermalSnapshot() = default;
    // Everything but the measurement time, with the temperature text in the
    // user's locale ("--" without a temperature).
    explicit ThermalSnapshot(const ThermalScore& source);
    // The same with the temperature text in a given ICU locale ("en_US").
    ThermalSnapshot(const ThermalScore& source, std::string_view localeIdentifier);

    bool operator==(const ThermalSnapshot&) const = default;

private:
    struct FormattedText {
        std::optional<std::string> text;
    };
    ThermalSnapshot(const ThermalScore& source, FormattedText formatted);
};

} // namespace torrivane
