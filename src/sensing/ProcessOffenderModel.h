#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RawValue.h"
#include "platform/Date.h"

namespace torrivane {

// What kind of work a CPU consumer is; decides its grouping, whether its
// application may be terminated and how the advice is worded.
enum class ProcessOffenderCategory {
    userApplication,
    browserWorkload,
    developerWorkload,
    indexingOrSetup,
    backgroundSystem,
    system,
    unknown,
};

template <> struct RawValueTable<ProcessOffenderCategory> {
    static constexpr auto entries = std::to_array<std::pair<ProcessOffenderCategory, std::string_view>>({
        {ProcessOffenderCategory::userApplication, "userApplication"},
        {ProcessOffenderCategory::browserWorkload, "browserWorkload"},
        {ProcessOffenderCategory::developerWorkload, "developerWorkload"},
        {ProcessOffenderCategory::indexingOrSetup, "indexingOrSetup"},
        {ProcessOffenderCategory::backgroundSystem, "backgroundSystem"},
        {ProcessOffenderCategory::system, "system"},
        {ProcessOffenderCategory::unknown, "unknown"},
    });
};

// The category's text where a consumer has no application bundle to name it.
std::string_view label(ProcessOffenderCategory category);

// Indexing, background services and system processes: work the user did not start.
bool isBackgroundWork(ProcessOffenderCategory category);

// `unavailable`: no process list could be read, or nothing sampled yet;
// `collecting`: one sample taken, shares need a second; `ready`: the list is valid.
enum class ProcessOffenderSnapshotState { unavailable, collecting, ready };

template <> struct RawValueTable<ProcessOffenderSnapshotState> {
    static constexpr auto entries = std::to_array<std::pair<ProcessOffenderSnapshotState, std::string_view>>({
        {ProcessOffenderSnapshotState::unavailable, "unavailable"},
        {ProcessOffenderSnapshotState::collecting, "collecting"},
        {ProcessOffenderSnapshotState::ready, "ready"},
    });
};

// One process at one moment, as the process sampler reads it.
struct ProcessCPUReading {
    std::int32_t processIdentifier = 0;
    std::int32_t parentProcessIdentifier = 0;
    std::uint32_t userIdentifier = 0;
    std::string name; // never empty
    std::optional<std::string> executablePath;
    std::optional<std::string> appBundlePath;
    std::optional<std::string> appBundleIdentifier;
    std::optional<std::string> appDisplayName;
    // Flagged as a system process by the system, or owned by user 0.
    bool isSystemProcess = false;
    // User plus system CPU time since the process started.
    std::uint64_t cumulativeCPUTimeNanoseconds = 0;
    std::optional<Date> startedAt;
    Date measuredAt{};

    bool operator==(const ProcessCPUReading&) const = default;
};

// One process of a consumer, as its process tree shows it. The share is
// clamped to at least 0 (NaN becomes 0).
class ProcessOffenderChild {
public:
    ProcessOffenderChild(std::int32_t processIdentifier, std::int32_t parentProcessIdentifier, std::string name,
                         double cpuPercent, bool isSystemProcess, std::optional<Date> startedAt);

    // The process id is also the child's identity.
    std::int32_t id() const { return processIdentifier_; }
    std::int32_t processIdentifier() const { return processIdentifier_; }
    std::int32_t parentProcessIdentifier() const { return parentProcessIdentifier_; }
    const std::string& name() const { return name_; }
    // Share of the whole machine since the previous sample, in percent.
    double cpuPercent() const { return cpuPercent_; }
    bool isSystemProcess() const { return isSystemProcess_; }
    const std::optional<Date>& startedAt() const { return startedAt_; }

    bool operator==(const ProcessOffenderChild&) const = default;

private:
    std::int32_t processIdentifier_;
    std::int32_t parentProcessIdentifier_;
    std::string name_;
    double cpuPercent_;
    bool isSystemProcess_;
    std::optional<Date> startedAt_;
};

// One past share of a consumer; its id is its date. The share is clamped to
// at least 0 (NaN becomes 0).
class ProcessOffenderHistoryPoint {
public:
    ProcessOffenderHistoryPoint(Date measuredAt, double cpuPercent);

    Date id() const { return measuredAt_; }
    Date measuredAt() const { return measuredAt_; }
    double cpuPercent() const { return cpuPercent_; }

    bool operator==(const ProcessOffenderHistoryPoint&) const = default;

private:
    Date measuredAt_;
    double cpuPercent_;
};

// One CPU consumer: an application, a background service family, a process
// name or the system. The process count and share are clamped to at least 0
// (a NaN share becomes 0).
class ProcessOffender {
public:
    ProcessOffender(std::string id, std::string displayName, std::optional<std::string> bundleIdentifier,
                    std::optional<std::string> appBundlePath,
                    std::optional<std::int32_t> representativeProcessIdentifier, int processCount, double cpuPercent,
                    ProcessOffenderCategory category, bool canTerminateApplication,
                    std::vector<ProcessOffenderChild> children, std::vector<ProcessOffenderHistoryPoint> history,
                    std::optional<Date> startedAt);

    // "bundle:<identifier>", "process:<lower-cased name>", "background:<key>" or "system".
    const std::string& id() const { return id_; }
    const std::string& displayName() const { return displayName_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    const std::optional<std::string>& appBundlePath() const { return appBundlePath_; }
    // The group's busiest process.
    std::optional<std::int32_t> representativeProcessIdentifier() const { return representativeProcessIdentifier_; }
    int processCount() const { return processCount_; }
    // Summed share of the whole machine, in percent.
    double cpuPercent() const { return cpuPercent_; }
    ProcessOffenderCategory category() const { return category_; }
    bool canTerminateApplication() const { return canTerminateApplication_; }
    // The busiest processes, most CPU first.
    const std::vector<ProcessOffenderChild>& children() const { return children_; }
    // Recent shares, oldest first.
    const std::vector<ProcessOffenderHistoryPoint>& history() const { return history_; }
    // The earliest start time in the group.
    const std::optional<Date>& startedAt() const { return startedAt_; }

    bool operator==(const ProcessOffender&) const = default;

private:
    std::string id_;
    std::string displayName_;
    std::optional<std::string> bundleIdentifier_;
    std::optional<std::string> appBundlePath_;
    std::optional<std::int32_t> representativeProcessIdentifier_;
    int processCount_;
    double cpuPercent_;
    ProcessOffenderCategory category_;
    bool canTerminateApplication_;
    std::vector<ProcessOffenderChild> children_;
    std::vector<ProcessOffenderHistoryPoint> history_;
    std::optional<Date> startedAt_;
};

// The result of one consumer sample.
struct ProcessOffenderSnapshot {
    ProcessOffenderSnapshotState state = ProcessOffenderSnapshotState::unavailable;
    // The visible consumers, most CPU first; empty unless `ready`.
    std::vector<ProcessOffender> offenders;
    // An indexing or setup consumer uses at least the indexing threshold.
    bool isIndexingOrSetupLikely = false;
    Date measuredAt{};

    // Before the first sample, after a stop and while consumers are not shown.
    static const ProcessOffenderSnapshot empty;

    // The busiest consumer, if any.
    std::optional<ProcessOffender> topOffender() const;

    bool operator==(const ProcessOffenderSnapshot&) const = default;
};

// Constant-initialised: usable from any static initialiser.
inline constexpr ProcessOffenderSnapshot ProcessOffenderSnapshot::empty{
    ProcessOffenderSnapshotState::unavailable, {}, false, Date{}};

} // namespace torrivane
