/*
 * Sorts sensor names into kinds, joins sensor temperatures to an existing reading and limits the
 * numbers a score can hold. A merge keeps the reading's date and system signals, and changes its
 * data source only when a temperature is really added.
 */
#include "sensing/ThermalModel.h"

#include <algorithm>

#include "base/Numeric.h"
#include "base/UnicodeText.h"

namespace torrivane {

namespace {

struct SensorKindRule {
    // A rule with fewer than five substrings leaves the remaining places as empty views, which the
    // search has to skip.
    std::array<std::string_view, 5> substrings;
    ThermalSensorKind kind;
};

// Tried in order; the first rule with a substring of the name decides.
constexpr auto sensorKindRules = std::to_array<SensorKindRule>({
    {{"battery", "gas gauge"}, ThermalSensorKind::battery},
    {{"ssd", "nand"}, ThermalSensorKind::storage},
    {{"gpu"}, ThermalSensorKind::gpu},
    {{"cpu", "core", "acc", "die", "soc"}, ThermalSensorKind::cpu},
    {{"power", "charger", "pmu"}, ThermalSensorKind::power},
});

// Official data joined by sensors becomes mixed, and a reading without official data becomes
// betaSensors. Merging again changes neither result.
ThermalDataSource mergedDataSource(ThermalDataSource source) {
    switch (source) {
    case ThermalDataSource::official:
    case ThermalDataSource::mixed:
        return ThermalDataSource::mixed;
    case ThermalDataSource::betaSensors:
    case ThermalDataSource::unavailable:
        return ThermalDataSource::betaSensors;
    }
    return ThermalDataSource::betaSensors;
}

} // namespace

ThermalSensorKind thermalSensorKind(std::string_view sensorName) {
    const std::string lowered = lowercased(sensorName);
    // The order matters when a name fits two rules: "GPU die" is gpu and "PMU die" is cpu, because
    // the cpu rule stands after gpu and before power.
    for (const auto& rule : sensorKindRules) {
        for (const auto substring : rule.substrings) {
            // An empty substring is found in every string, so without the first test the battery
            // rule would claim every name.
            if (!substring.empty() && lowered.find(substring) != std::string::npos) {
                return rule.kind;
            }
        }
    }
    return ThermalSensorKind::other;
}

ThermalReading ThermalReading::merging(const std::vector<TemperatureReading>& sensorTemperatures) const {
    std::vector<TemperatureReading> kept;
    std::copy_if(sensorTemperatures.begin(), sensorTemperatures.end(), std::back_inserter(kept),
                 [](const TemperatureReading& reading) { return reading.isPlausible(); });
    if (kept.empty()) {
        return *this;
    }
    ThermalReading merged = *this;
    merged.temperatures.insert(merged.temperatures.end(), kept.begin(), kept.end());
    merged.dataSource = mergedDataSource(dataSource);
    return merged;
}

// Only three numbers are limited, so a score of 104 is stored as 100. Level, effects flag and
// temperature are taken as given, and the caller must keep them consistent with the score.
ThermalScore::ThermalScore(int score, ThermalLevel level, double effectIntensity, bool shouldTriggerEffects,
                           double recommendedSamplingHz, std::optional<double> temperatureCelsius,
                           ThermalDataSource dataSource, SystemThermalState systemState,
                           ThermalPressureLevel pressureLevel, ThermalTrend trend, Date measuredAt)
    : score_(clampedInteger(score, 0, 100)), level_(level), effectIntensity_(clampedDouble(effectIntensity, 0.0, 1.0)),
      shouldTriggerEffects_(shouldTriggerEffects),
      recommendedSamplingHz_(clampedDouble(recommendedSamplingHz, 0.2, 5.0)), temperatureCelsius_(temperatureCelsius),
      dataSource_(dataSource), systemState_(systemState), pressureLevel_(pressureLevel), trend_(trend),
      measuredAt_(measuredAt) {}

} // namespace torrivane
