#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sensing/SystemContextModel.h"

namespace torrivane {

// The power source with its charging state and Low Power Mode, joined with
// " - ": "AC Power - charging - Low Power Mode". An unknown source reads
// "Power source unavailable"; availability is not consulted.
std::string powerSourceDescription(const PowerContextSnapshot& power);

// The battery's known readings in order: level ("82%"), temperature text
// ("36°C", or "--" when it gives none), temperature level ("OK", "Warm",
// "Hot"); "Battery data unavailable" when nothing is known. The temperature
// is in the user's locale, or in the given ICU locale ("en_GB").
std::vector<std::string> batterySegments(const PowerContextSnapshot& power);
std::vector<std::string> batterySegments(const PowerContextSnapshot& power, std::string_view localeIdentifier);

} // namespace torrivane
