#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ProcessTable.h"
#include "platform/SystemLog.h"
#include "platform/linux/ProcFile.h"

namespace torrivane {

// The process table from procfs under a root ("/" on the machine): the numeric
// folders of /proc, their `stat` and the folder's owner for what is read at
// every sample, `exe` and `cmdline` for what is kept while a process runs one
// program. On procfs the owner of /proc/<pid> is the effective user (the
// kernel keeps it so for that folder, whatever the process's dumpable state);
// in a tree that is not procfs (a fixture) the user comes from `status`.
// CPU times are in nanoseconds (timebase 1/1). Its sweep keeps each
// process's `stat` open on procfs, so a steady sweep costs, per process, one
// read and (kernel threads aside) one stat of its folder.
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
    std::string fullName(std::int32_t processIdentifier, const ProcessTaskInformation& task,
                         const std::optional<std::string>& executablePath) const override;
    std::optional<std::string> executablePath(std::int32_t processIdentifier) const override;
    ProcessTimebase timebase() const override { return {1, 1}; }
    std::unique_ptr<ProcessSweep> makeSweep() const override { return makeSweep(defaultHeldFileLimit()); }

    // A sweep that keeps at most `heldFileLimit` files open between sweeps
    // (none in a tree that is not procfs, whose files may be replaced).
    std::unique_ptr<ProcessSweep> makeSweep(std::size_t heldFileLimit) const;

    // A quarter of the soft limit of open files, at most 512: enough for the
    // processes of most machines, and it leaves the rest of the program room.
    static std::size_t defaultHeldFileLimit();

    // The fields of one `stat` line that we use. `name` points into the line.
    struct StatFields {
        std::string_view name;
        std::int32_t parentProcessIdentifier = 0;
        std::uint32_t flags = 0;
        std::uint64_t userTicks = 0;
        std::uint64_t systemTicks = 0;
        std::uint64_t startTicks = 0; // since boot
        std::uint64_t codeStart = 0;  // 0 when the line stops before it
        std::uint64_t codeEnd = 0;
    };

    // The name lies between the first "(" and the last ")": it may itself hold
    // ")", blanks or line breaks. Fields up to the start time must be there;
    // any malformed or out-of-range field gives nothing.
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
    class Sweep;

    // The `stat` text of a process, or nothing when it cannot be read or is
    // longer than the kernel makes it.
    std::optional<std::string_view> readStat(std::int32_t processIdentifier, std::span<char> buffer) const;
    // A file of the process's folder: opened as it is on procfs, checked to
    // be a regular file in another tree.
    std::optional<std::string_view> readProcessFile(std::int32_t processIdentifier, std::string_view file,
                                                    std::span<char> buffer) const;
    // Fills every field of `task` (reusing its name's storage) from a `stat`
    // text and the process's user; false when either cannot be had.
    bool readTask(std::int32_t processIdentifier, std::string_view stat, ProcessTaskInformation& task) const;
    std::optional<std::uint32_t> effectiveUserIdentifier(std::int32_t processIdentifier) const;

    FileDescriptor proc_;
    bool isProcfs_ = false;
    std::uint64_t ticksPerSecond_;
    std::uint64_t bootTime_ = 0; // read once, so a wall-clock step moves no start time
};

} // namespace torrivane
