/*
 * Converts a raw battery reading to degrees Celsius and drops implausible values.
 */
#include "sensing/BatteryTemperatureConverter.h"

namespace torrivane::BatteryTemperatureConverter {

std::optional<double> celsius(std::int64_t rawTemperature) {
    // A raw 3031 gives 303.1 - 273.15 = 29.95 degrees; a raw 0 gives -273.15 and is rejected
    // below.
    const double degrees = static_cast<double>(rawTemperature) / 10.0 - 273.15;
    if (degrees >= -20.0 && degrees <= 80.0) {
        return degrees;
    }
    return std::nullopt;
}

} // namespace torrivane::BatteryTemperatureConverter
