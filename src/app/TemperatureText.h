#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torrivane {

// Whole degrees with the abbreviated unit symbol, in the unit the locale uses
// for weather (CLDR's unit preferences): "46°C" in en_GB, "46 °C" in de_DE,
// "115°F" in en_US for 46.2 °C. Halves round away from zero. An absent or
// non-finite value gives nothing.
//
// Without a locale the user's locale (ICU's default, from the environment).
std::optional<std::string> formatTemperatureText(std::optional<double> celsius);
// With an ICU locale identifier such as "de_DE"; tests use fixed locales.
std::optional<std::string> formatTemperatureText(std::optional<double> celsius, std::string_view localeIdentifier);

} // namespace torrivane
