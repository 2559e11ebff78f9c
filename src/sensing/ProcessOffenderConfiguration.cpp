/*
 * Builds the settings of one sample in a single step, raising numbers that are too low to their
 * lower bounds, so that code reading the getters can rely on those bounds.
 */
#include "sensing/ProcessOffenderConfiguration.h"

#include <algorithm>

#include "base/Numeric.h"

namespace torrivane {

// Numbers too low are raised silently, not rejected: a processor count of 0 is stored as 1, which
// keeps it usable as a divisor. The counts are not checked against each other, so a preferred
// minimum of 5 with a maximum of 3 is stored as given.
ProcessOffenderConfiguration::ProcessOffenderConfiguration(
    int processorCount, std::int32_t excludedProcessIdentifier, std::optional<std::string> excludedBundleIdentifier,
    double minimumVisibleCPUPercent, int preferredMinimumOffenderCount, int maximumOffenderCount, int maximumChildCount,
    int maximumHistoryCount, double indexingCPUThresholdPercent, std::optional<std::string> pinnedOffenderID)
    : processorCount_(std::max(processorCount, 1)), excludedProcessIdentifier_(excludedProcessIdentifier),
      excludedBundleIdentifier_(std::move(excludedBundleIdentifier)),
      minimumVisibleCPUPercent_(atLeast(minimumVisibleCPUPercent, 0.0)),
      preferredMinimumOffenderCount_(std::max(preferredMinimumOffenderCount, 1)),
      maximumOffenderCount_(std::max(maximumOffenderCount, 1)), maximumChildCount_(std::max(maximumChildCount, 1)),
      maximumHistoryCount_(std::max(maximumHistoryCount, 2)),
      indexingCPUThresholdPercent_(atLeast(indexingCPUThresholdPercent, 0.0)),
      pinnedOffenderID_(std::move(pinnedOffenderID)) {}

} // namespace torrivane
