#pragma once

#include <string>

namespace torrivane {

// A span of seconds as the Monitoring tab writes it: "59s", "1m", "59m", "1h",
// "1h 1m", "25h 59m". Rounded to whole seconds, halves away from zero; a
// negative span reads "0s". Seconds are never shown from a minute on, and
// nothing is larger than hours. Plain digits in every locale. A span that is
// not a number reads "0s"; one too large for 64 bits reads as the largest.
std::string formatDuration(double seconds);

} // namespace torrivane
