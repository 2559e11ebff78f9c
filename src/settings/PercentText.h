#pragma once

#include <string_view>

#include <QString>

namespace torrivane {

// A share on the 0 to 100 scale as the locale writes a percentage, with
// exactly `fractionLength` fraction digits: 7.5 with 2 digits is "7.50%" in
// en_US and "7,50 %" in de_DE. Without a locale the user's current one
// (ICU's default, from the environment).
QString formatPercent(double percent, int fractionLength);
// The same in an ICU locale ("fr_FR"); tests use fixed locales.
QString formatPercent(double percent, int fractionLength, std::string_view localeIdentifier);

} // namespace torrivane
