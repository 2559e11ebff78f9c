/*
 * Flattens a thermal score into plain fields plus ready-to-show temperature text. The two
 * constructors that take a score differ only in the locale of that text, and both delegate to the
 * third, which fills in every field.
 */
#include "app/ThermalSnapshot.h"

#include "app/TemperatureText.h"

namespace torrivane {

const ThermalSnapshot ThermalSnapshot::placeholder{};

ThermalSnapshot::ThermalSnapshot(const ThermalScore& source)
    : ThermalSnapshot(source, FormattedText{formatTemperatureText(source.temperatureCelsius())}) {}

ThermalSnapshot::ThermalSnapshot(const ThermalScore& source, std::string_view localeIdentifier)
    : ThermalSnapshot(source, FormattedText{formatTemperatureText(source.temperatureCelsius(), localeIdentifier)}) {}

// The band is derived from the same level that is stored, so the two agree. An absent or
// non-finite temperature has no text and shows as "--".
ThermalSnapshot::ThermalSnapshot(const ThermalScore& source, FormattedText formatted)
    : band(thermalBand(source.level())), level(source.level()), score(source.score()),
      effectIntensity(source.effectIntensity()), shouldTriggerEffects(source.shouldTriggerEffects()),
      recommendedSamplingHz(source.recommendedSamplingHz()), temperatureCelsius(source.temperatureCelsius()),
      temperatureText(std::move(formatted.text).value_or("--")), dataSource(source.dataSource()),
      systemState(source.systemState()), pressureLevel(source.pressureLevel()), trend(source.trend()) {}

} // namespace torrivane
