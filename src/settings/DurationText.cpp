/*
 * Turns a number of seconds into a short text by rounding first and then choosing the unit, so
 * 59.6 becomes 60 and reads "1m".
 */
#include "settings/DurationText.h"

#include <cstdint>

#include "base/Numeric.h"

namespace torrivane {

std::string formatDuration(double seconds) {
    const std::int64_t whole = std::max<std::int64_t>(roundedToInteger<std::int64_t>(seconds), 0);
    if (whole < 60) {
        return std::to_string(whole) + "s";
    }
    if (whole < 3600) {
        return std::to_string(whole / 60) + "m";
    }
    const std::int64_t hours = whole / 3600;
    // For 93,590 seconds: 25 hours, and 1,559 whole minutes modulo 60 leave 59, so "25h 59m".
    const std::int64_t minutes = (whole / 60) % 60;
    if (minutes == 0) {
        return std::to_string(hours) + "h";
    }
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
}

} // namespace torrivane
