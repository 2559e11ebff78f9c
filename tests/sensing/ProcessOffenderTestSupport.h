/*
 * Builds ready-made process readings and a configuration for tests about process offenders.
 * processReading gives the base value, and inBundle and asSystem each take a reading by value,
 * change some of its fields and return it, so the calls can be nested around one another. Those
 * two touch different fields, so either may be applied first.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "sensing/ProcessOffenderConfiguration.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane::testing {

// A user process without a bundle, started at 1000 + pid seconds.
inline ProcessCPUReading processReading(std::int32_t pid, std::string name, std::uint64_t nanoseconds = 0,
                                        double measuredAtSeconds = 0) {
    ProcessCPUReading reading;
    reading.processIdentifier = pid;
    reading.parentProcessIdentifier = 1;
    reading.userIdentifier = 501;
    reading.name = std::move(name);
    // Uses reading.name because the parameter was moved from on the line above.
    reading.executablePath = "/usr/bin/" + reading.name;
    reading.cumulativeCPUTimeNanoseconds = nanoseconds;
    reading.startedAt = dateFromSecondsSince1970(1000 + pid);
    reading.measuredAt = dateFromSecondsSince1970(measuredAtSeconds);
    return reading;
}

inline ProcessCPUReading inBundle(ProcessCPUReading reading, std::string identifier,
                                  std::optional<std::string> displayName) {
    // The path must be built before the two moves below take the strings away. Without a display
    // name the identifier names the folder.
    reading.appBundlePath = "/Applications/" + displayName.value_or(identifier) + ".app";
    reading.appBundleIdentifier = std::move(identifier);
    reading.appDisplayName = std::move(displayName);
    return reading;
}

// Sets the flag and the user together, replacing the 501 from processReading.
inline ProcessCPUReading asSystem(ProcessCPUReading reading) {
    reading.isSystemProcess = true;
    reading.userIdentifier = 0;
    return reading;
}

// What the coordinator passes, on one processor.
inline ProcessOffenderConfiguration coordinatorConfiguration(std::optional<std::string> pinnedOffenderID = std::nullopt,
                                                             int processorCount = 1) {
    return ProcessOffenderConfiguration(processorCount, -1, std::nullopt, 0, 1, std::numeric_limits<int>::max(), 12, 48,
                                        1.0, std::move(pinnedOffenderID));
}

} // namespace torrivane::testing
