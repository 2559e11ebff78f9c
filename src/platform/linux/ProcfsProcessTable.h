#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProcessTable.h"
#include "platform/SystemLog.h"
#include "platform/linux/ProcFile.h"

namespace torrivane {

// The process table from procfs under a root ("/" on the machine): the numeric
// folders of /proc, their `stat` for what changes, `status`, `exe` and
// `cmdline` for what does not. CPU times are in nanoseconds (timebase 1/1).
class ProcfsProcessTable final : public ProcessTable {
public:
    // `ticksPerSecond` is the unit of the CPU and start times in `stat`; 0
    // means the system's clock ticks per second. A fallback taken here (100
    // ticks a second when the system gives none, no boot time when /proc/stat
    // has none, which leaves every start time unknown) writes one line to `log`.
    explicit ProcfsProcessTable(std::filesystem::path root = "/", std::uint64_t ticksPerSecond = 0,
                                SystemLog& log = processSystemLog());

    std::vector<std::int32_t> processIdentifiers() const override;
    std::optional<ProcessTaskInformation> taskInformation(std::int32_t processIdentifier) const override;
    std::optional<ProcessIdentity> identity(std::int32_t processIdentifier,
                                            const ProcessTaskInformation& task) const override;
    std::optional<std::string> executablePath(std::int32_t processIdentifier) const override;
    ProcessTimebase timebase() const override { return {1, 1}; }

    // The fields of one `stat` line that we use. `name` points into the line.
    struct StatFields {
        std::string_view name;
        std::int32_t parentProcessIdentifier = 0;
        std::uint32_t flags = 0;
        std::uint64_t userTicks = 0;
        std::uint64_t systemTicks = 0;
        std::uint64_t startTicks = 0; // since boot
    };

    // The name lies between the first "(" and the last ")": it may itself hold
    // ")", blanks or line breaks. Any malformed or out-of-range field gives nothing.
    static std::optional<StatFields> parseStat(std::string_view line);

    // The effective user id of a `status` text.
    static std::optional<std::uint32_t> parseEffectiveUserIdentifier(std::string_view status);

    // "btime" of /proc/stat: the boot time in seconds since 1970.
    static std::optional<std::uint64_t> parseBootTime(std::string_view procStat);

    // ticks * 1e9 / ticksPerSecond without overflow; saturates. 0 ticks per second gives 0.
    static std::uint64_t nanosecondsFromTicks(std::uint64_t ticks, std::uint64_t ticksPerSecond);

    // The full name for a short name the kernel cut to 15 bytes: the base name
    // of the executable or else of argv[0], when it starts with the short name.
    static std::string longerName(std::string_view shortName, std::string_view executablePath,
                                  std::string_view firstArgument);

    // The link target of /proc/<pid>/exe without the kernel's " (deleted)".
    static std::string_view executableFromLink(std::string_view target);

private:
    FileDescriptor proc_;
    std::uint64_t ticksPerSecond_;
    std::uint64_t bootTime_ = 0; // read once, so a wall-clock step moves no start time
};

} // namespace torrivane
