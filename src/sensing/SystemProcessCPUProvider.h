#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ApplicationDirectory.h"
#include "platform/ApplicationIdentity.h"
#include "platform/Date.h"
#include "platform/ProcessTable.h"
#include "sensing/ProcessCPUReadingProviding.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

// Reads every process of the machine with its cumulative CPU time, identity
// and application, for the consumer engine. The user and the CPU time are
// read at every sample; what is derived and costly (full name, executable,
// application) is kept for as long as everything it depends on stays the
// same: the process (id and start time), its short name, its user and its
// program (code addresses, which an exec changes). The rest comes from the
// table's sweep, which on procfs keeps each process's `stat` open: a steady
// sample costs, per process, one read and (kernel threads aside) one stat of
// its folder. Callable from any thread.
class SystemProcessCPUProvider final : public ProcessCPUReadingProviding {
public:
    SystemProcessCPUProvider(std::shared_ptr<const ProcessTable> table,
                             std::shared_ptr<const ApplicationDirectory> applications);

    // Every readable process in id order, all dated `measuredAt`.
    std::vector<ProcessCPUReading> readings(Date measuredAt) override;

    // Process ids >= 1, in the table's order.
    std::vector<std::int32_t> allProcessIdentifiers() const;

    // Nothing when the process has ended, may not be inspected or has no name.
    std::optional<ProcessCPUReading> reading(std::int32_t processIdentifier, Date measuredAt);

    // Decoded as UTF-8 with invalid sequences replaced.
    std::optional<std::string> executablePath(std::int32_t processIdentifier) const;

    // The outermost ".app" folder (any letter case) on the standardized path,
    // so a helper application nested in an application belongs to the outer one.
    static std::optional<std::string> appBundleURL(std::string_view executablePath) {
        return ApplicationIdentity::appBundleURL(executablePath);
    }

    // All absent without a path, without a bundle or when the bundle cannot be opened.
    ApplicationBundleInfo appBundleInfo(const std::optional<std::string>& executablePath) const;

    // The table's time ratio, read once on first use.
    ProcessTimebase machTimebase() const;

    // Pure steps.

    // Redundant separators, "." and ".." removed.
    static std::string standardizedPath(std::string_view path) { return ApplicationIdentity::standardizedPath(path); }
    // Decoded as UTF-8 with invalid sequences replaced, control and format
    // characters trimmed at both ends and control characters inside replaced
    // with a space, so the name stays on one line.
    static std::string processName(std::string_view rawName);
    // user + system time scaled by the timebase (multiplication first, no
    // overflow); as it is when the denominator is 0.
    static std::uint64_t cpuTimeNanoseconds(std::uint64_t userTime, std::uint64_t systemTime, ProcessTimebase timebase);
    // Absent when the seconds are 0.
    static std::optional<Date> startDate(std::uint64_t seconds, std::uint32_t microseconds);
    // "CFBundleDisplayName", else "CFBundleName", else the folder's name without its extension.
    static std::string bundleDisplayName(const ApplicationBundleInformation& information, std::string_view bundlePath) {
        return ApplicationIdentity::bundleDisplayName(information, bundlePath);
    }
    // A desktop entry's name for display: valid UTF-8 on one line, trimmed,
    // at most 128 characters; nothing when that leaves nothing.
    static std::optional<std::string> desktopDisplayName(std::string_view name) {
        return ApplicationIdentity::desktopDisplayName(name);
    }

private:
    // What is derived for a process, with what it was derived from.
    struct KnownProcess {
        std::int32_t processIdentifier = 0;
        std::uint64_t startSeconds = 0;
        std::uint32_t startMicroseconds = 0;
        std::string shortName;
        std::uint32_t userIdentifier = 0;
        std::uint64_t codeStart = 0;
        std::uint64_t codeEnd = 0;

        std::string name;
        std::optional<std::string> executablePath;
        ApplicationBundleInfo application;

        // Whether it was derived for this task information.
        bool describes(const ProcessTaskInformation& task) const;
    };

    std::optional<ProcessCPUReading> readingLocked(std::int32_t processIdentifier, Date measuredAt);
    std::optional<KnownProcess> readKnownProcess(std::int32_t processIdentifier,
                                                 const ProcessTaskInformation& task) const;
    ProcessCPUReading makeReading(const KnownProcess& known, const ProcessTaskInformation& task, Date measuredAt) const;

    std::shared_ptr<const ProcessTable> table_;
    std::shared_ptr<const ApplicationDirectory> applications_;
    mutable std::once_flag timebaseOnce_;
    mutable ProcessTimebase timebase_;

    std::mutex mutex_;
    std::unique_ptr<ProcessSweep> sweep_; // made at the first sweep
    std::vector<ProcessTaskEntry> tasks_;
    // The processes of the last sweep (and those read alone since), in id
    // order, so each sweep merges them with its own in one pass.
    std::vector<KnownProcess> known_;
    std::vector<KnownProcess> nextKnown_;
};

} // namespace torrivane
