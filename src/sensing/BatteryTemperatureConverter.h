#pragma once

#include <cstdint>
#include <optional>

namespace torrivane::BatteryTemperatureConverter {

// The registry's battery temperature, in tenths of a kelvin, in degrees
// Celsius. Outside -20...80 degrees the reading is taken for a fault: absent.
std::optional<double> celsius(std::int64_t rawTemperature);

} // namespace torrivane::BatteryTemperatureConverter
