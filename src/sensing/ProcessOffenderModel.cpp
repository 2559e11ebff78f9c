/*
 * Holds the category rules and the constructors that bound the numbers of a consumer, its
 * processes and its history points. The bounds are applied once, on construction, and the classes
 * have no setters, so a stored share cannot later become negative or NaN except by assigning a
 * whole object.
 */
#include "sensing/ProcessOffenderModel.h"

#include <algorithm>

#include "base/Numeric.h"

namespace torrivane {

// The returned views point at string literals, so they stay valid for the whole run and need no
// owner.
std::string_view label(ProcessOffenderCategory category) {
    switch (category) {
    case ProcessOffenderCategory::userApplication:
        return "Top CPU offender";
    case ProcessOffenderCategory::browserWorkload:
        return "Likely browser tab/app workload";
    case ProcessOffenderCategory::developerWorkload:
        return "Developer workload";
    case ProcessOffenderCategory::indexingOrSetup:
        return "Background indexing/setup";
    case ProcessOffenderCategory::backgroundSystem:
        return "Background system process";
    case ProcessOffenderCategory::system:
        return "System process";
    case ProcessOffenderCategory::unknown:
        return "Process load";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast; without
    // it the function would end with no result, which is undefined behaviour.
    return "Process load";
}

// `unknown` gives false, so an unclassified process is not treated as background work.
bool isBackgroundWork(ProcessOffenderCategory category) {
    return category == ProcessOffenderCategory::indexingOrSetup ||
           category == ProcessOffenderCategory::backgroundSystem || category == ProcessOffenderCategory::system;
}

ProcessOffenderChild::ProcessOffenderChild(std::int32_t processIdentifier, std::int32_t parentProcessIdentifier,
                                           std::string name, double cpuPercent, bool isSystemProcess,
                                           std::optional<Date> startedAt)
    : processIdentifier_(processIdentifier), parentProcessIdentifier_(parentProcessIdentifier), name_(std::move(name)),
      cpuPercent_(atLeast(cpuPercent, 0.0)), isSystemProcess_(isSystemProcess), startedAt_(startedAt) {}

ProcessOffenderHistoryPoint::ProcessOffenderHistoryPoint(Date measuredAt, double cpuPercent)
    : measuredAt_(measuredAt), cpuPercent_(atLeast(cpuPercent, 0.0)) {}

// The process count is stored independently of `children` and not compared with it: 12 processes
// with 5 listed children is a valid consumer.
ProcessOffender::ProcessOffender(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                                 std::optional<std::string> appBundlePath,
                                 std::optional<std::int32_t> representativeProcessIdentifier, int processCount,
                                 double cpuPercent, ProcessOffenderCategory category, bool canTerminateApplication,
                                 std::vector<ProcessOffenderChild> children,
                                 std::vector<ProcessOffenderHistoryPoint> history, std::optional<Date> startedAt)
    : id_(std::move(id)), displayName_(std::move(displayName)), bundleIdentifier_(std::move(bundleIdentifier)),
      appBundlePath_(std::move(appBundlePath)), representativeProcessIdentifier_(representativeProcessIdentifier),
      processCount_(std::max(processCount, 0)), cpuPercent_(atLeast(cpuPercent, 0.0)), category_(category),
      canTerminateApplication_(canTerminateApplication), children_(std::move(children)), history_(std::move(history)),
      startedAt_(startedAt) {}

// Takes the first entry without comparing shares, so it relies on the list being sorted. The
// result is a full copy, children and history included, and stays valid after the snapshot is
// gone.
std::optional<ProcessOffender> ProcessOffenderSnapshot::topOffender() const {
    if (offenders.empty()) {
        return std::nullopt;
    }
    return offenders.front();
}

} // namespace torrivane
