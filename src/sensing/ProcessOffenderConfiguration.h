#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torrivane {

// The settings of one consumer sample. Construction clamps: processor count,
// preferred minimum, maximum consumers and maximum children at least 1,
// maximum history points at least 2, both percentages at least 0 (NaN
// becomes 0). The maximum consumer count may be the largest integer.
class ProcessOffenderConfiguration {
public:
    ProcessOffenderConfiguration(int processorCount, std::int32_t excludedProcessIdentifier,
                                 std::optional<std::string> excludedBundleIdentifier, double minimumVisibleCPUPercent,
                                 int preferredMinimumOffenderCount, int maximumOffenderCount, int maximumChildCount,
                                 int maximumHistoryCount, double indexingCPUThresholdPercent,
                                 std::optional<std::string> pinnedOffenderID);

    // Active processors; shares are divided by it.
    int processorCount() const { return processorCount_; }
    // A process never counted (the system's own).
    std::int32_t excludedProcessIdentifier() const { return excludedProcessIdentifier_; }
    // An application bundle never counted (the system's own).
    const std::optional<std::string>& excludedBundleIdentifier() const { return excludedBundleIdentifier_; }
    // Share from which a consumer is always visible.
    double minimumVisibleCPUPercent() const { return minimumVisibleCPUPercent_; }
    // Top consumers visible whatever their share.
    int preferredMinimumOffenderCount() const { return preferredMinimumOffenderCount_; }
    int maximumOffenderCount() const { return maximumOffenderCount_; }
    int maximumChildCount() const { return maximumChildCount_; }
    int maximumHistoryCount() const { return maximumHistoryCount_; }
    // Share from which an indexing consumer sets the indexing flag.
    double indexingCPUThresholdPercent() const { return indexingCPUThresholdPercent_; }
    // A consumer that must stay visible (the one open in the CPU tab).
    const std::optional<std::string>& pinnedOffenderID() const { return pinnedOffenderID_; }

    bool operator==(const ProcessOffenderConfiguration&) const = default;

private:
    int processorCount_;
    std::int32_t excludedProcessIdentifier_;
    std::optional<std::string> excludedBundleIdentifier_;
    double minimumVisibleCPUPercent_;
    int preferredMinimumOffenderCount_;
    int maximumOffenderCount_;
    int maximumChildCount_;
    int maximumHistoryCount_;
    double indexingCPUThresholdPercent_;
    std::optional<std::string> pinnedOffenderID_;
};

} // namespace torrivane
