#pragma once

#include <chrono>

namespace torrivane {

// A moment as seconds since the start of 1970, with fractions. `Date{}` is the
// start of 1970, which placeholder snapshots use before the first measurement.
using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

inline Date dateFromSecondsSince1970(double seconds) {
    return Date{std::chrono::duration<double>{seconds}};
}

inline double secondsSince1970(Date date) {
    return date.time_since_epoch().count();
}

inline Date currentDate() {
    return std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
}

} // namespace torrivane
