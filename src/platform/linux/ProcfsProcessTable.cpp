#include "platform/linux/ProcfsProcessTable.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/FileSystemRoot.h"

namespace torrivane {
namespace {

// The kernel cuts command names to 15 bytes (TASK_COMM_LEN - 1).
constexpr std::size_t shortNameLimit = 15;

// The next field separated by blanks or tabs, advancing `text`.
std::string_view nextField(std::string_view& text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const auto end = std::min(text.find_first_of(" \t\n"), text.size());
    const auto field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// The rest of the line that starts with `key`, without its line break.
std::optional<std::string_view> lineAfterKey(std::string_view text, std::string_view key) {
    for (std::size_t position = 0; position < text.size();) {
        const auto end = std::min(text.find('\n', position), text.size());
        const auto line = text.substr(position, end - position);
        if (line.substr(0, key.size()) == key) {
            return line.substr(key.size());
        }
        position = end + 1;
    }
    return std::nullopt;
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The kernel sets this on its own threads (PF_KTHREAD).
constexpr std::uint32_t kernelThreadFlag = 0x00200000;

} // namespace

ProcfsProcessTable::ProcfsProcessTable(std::filesystem::path root, std::uint64_t ticksPerSecond, SystemLog& log)
    : proc_(ProcFile::openFolder((root / "proc").c_str())), ticksPerSecond_(ticksPerSecond) {
    struct statfs fileSystem {};
    isProcfs_ = proc_.isOpen() && ::fstatfs(proc_.get(), &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC;
    if (ticksPerSecond_ == 0) {
        const long systemTicks = ::sysconf(_SC_CLK_TCK);
        if (systemTicks > 0) {
            ticksPerSecond_ = static_cast<std::uint64_t>(systemTicks);
        } else {
            ticksPerSecond_ = 100;
            log.write(SystemLogLevel::error, applicationLogSubsystem, "processes",
                      "Clock ticks per second unavailable: process CPU times assume 100");
        }
    }
    // The "btime" line comes after one line per processor and the interrupt
    // counters, which can be long on large machines; this runs once.
    std::vector<char> buffer(1024 * 1024);
    if (const auto text = ProcFile::read(proc_.get(), "stat", buffer)) {
        bootTime_ = parseBootTime(*text).value_or(0);
    }
    if (bootTime_ == 0) {
        log.write(SystemLogLevel::error, applicationLogSubsystem, "processes",
                  "Boot time unavailable in /proc/stat: process start times are unknown");
    }
}

std::vector<std::int32_t> ProcfsProcessTable::processIdentifiers() const {
    std::vector<std::int32_t> identifiers;
    FileDescriptor folder(::openat(proc_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        return identifiers;
    }
    DIR* listing = ::fdopendir(folder.get());
    if (listing == nullptr) {
        return identifiers;
    }
    folder.release(); // now owned by the listing
    while (const dirent* entry = ::readdir(listing)) {
        // Only processes are listed in /proc itself; their threads sit under <pid>/task.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() < '1' || name.front() > '9') {
            continue;
        }
        if (const auto identifier = FileSystemRoot::parseDecimal<std::int32_t>(name); identifier && *identifier >= 1) {
            identifiers.push_back(*identifier);
        }
    }
    ::closedir(listing);
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

std::optional<ProcfsProcessTable::StatFields> ProcfsProcessTable::parseStat(std::string_view line) {
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    StatFields fields;
    fields.name = line.substr(open + 1, close - open - 1);
    // Fields from 3 (state) on; field numbers as in proc(5). Up to 22 (the
    // start time) they must be there; the code addresses (26, 27) may not.
    std::string_view rest = line.substr(close + 1);
    std::array<std::string_view, 25> values; // fields 3 to 27
    for (std::size_t index = 0; index < values.size(); ++index) {
        values[index] = nextField(rest);
        if (values[index].empty() && index < 22 - 3 + 1) {
            return std::nullopt;
        }
    }
    const auto parent = FileSystemRoot::parseDecimal<std::int32_t>(values[4 - 3]);
    const auto flags = FileSystemRoot::parseDecimal<std::uint32_t>(values[9 - 3]);
    const auto user = FileSystemRoot::parseDecimal<std::uint64_t>(values[14 - 3]);
    const auto system = FileSystemRoot::parseDecimal<std::uint64_t>(values[15 - 3]);
    const auto start = FileSystemRoot::parseDecimal<std::uint64_t>(values[22 - 3]);
    if (!parent || *parent < 0 || !flags || !user || !system || !start) {
        return std::nullopt;
    }
    fields.parentProcessIdentifier = *parent;
    fields.flags = *flags;
    fields.userTicks = *user;
    fields.systemTicks = *system;
    fields.startTicks = *start;
    for (const auto& [value, field] :
         {std::pair{values[26 - 3], &fields.codeStart}, {values[27 - 3], &fields.codeEnd}}) {
        if (value.empty()) {
            continue;
        }
        const auto address = FileSystemRoot::parseDecimal<std::uint64_t>(value);
        if (!address) {
            return std::nullopt;
        }
        *field = *address;
    }
    return fields;
}

std::optional<std::uint32_t> ProcfsProcessTable::parseEffectiveUserIdentifier(std::string_view status) {
    // "Uid:\treal\teffective\tsaved\tfilesystem"
    auto line = lineAfterKey(status, "Uid:");
    if (!line) {
        return std::nullopt;
    }
    nextField(*line); // real
    return FileSystemRoot::parseDecimal<std::uint32_t>(nextField(*line));
}

std::optional<std::uint64_t> ProcfsProcessTable::parseBootTime(std::string_view procStat) {
    auto line = lineAfterKey(procStat, "btime ");
    if (!line) {
        return std::nullopt;
    }
    const auto value = nextField(*line);
    if (!nextField(*line).empty()) {
        return std::nullopt;
    }
    return FileSystemRoot::parseDecimal<std::uint64_t>(value);
}

std::uint64_t ProcfsProcessTable::nanosecondsFromTicks(std::uint64_t ticks, std::uint64_t ticksPerSecond) {
    return scaledTime(ticks, 1'000'000'000, ticksPerSecond);
}

std::string ProcfsProcessTable::longerName(std::string_view shortName, std::string_view executablePath,
                                           std::string_view firstArgument) {
    if (shortName.size() < shortNameLimit) {
        return {};
    }
    for (const auto candidate : {baseName(executablePath), baseName(firstArgument)}) {
        if (candidate.size() > shortName.size() && candidate.substr(0, shortName.size()) == shortName) {
            return std::string(candidate);
        }
    }
    return {};
}

std::string_view ProcfsProcessTable::executableFromLink(std::string_view target) {
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.substr(target.size() - deleted.size()) == deleted) {
        target.remove_suffix(deleted.size());
    }
    return target;
}

std::optional<ProcessTaskInformation> ProcfsProcessTable::taskInformation(std::int32_t processIdentifier) const {
    if (processIdentifier < 1) {
        return std::nullopt;
    }
    // A stat line is a few hundred bytes; a longer one is not the kernel's.
    std::array<char, 2048> buffer;
    const auto text = ProcFile::read(proc_.get(), ProcFile::ProcessFilePath(processIdentifier, "stat").c_str(), buffer);
    if (!text || text->size() == buffer.size()) {
        return std::nullopt;
    }
    const auto fields = parseStat(*text);
    if (!fields) {
        return std::nullopt;
    }
    const bool kernelThread = (fields->flags & kernelThreadFlag) != 0;
    // Kernel threads always run as root (their folder says so): no call needed.
    const auto user =
        kernelThread && isProcfs_ ? std::optional<std::uint32_t>(0) : effectiveUserIdentifier(processIdentifier);
    if (!user) {
        return std::nullopt;
    }
    ProcessTaskInformation task;
    task.userIdentifier = *user;
    task.codeStart = fields->codeStart;
    task.codeEnd = fields->codeEnd;
    task.parentProcessIdentifier = fields->parentProcessIdentifier;
    task.flags = kernelThread ? ProcessTaskInformation::systemProcessFlag : 0;
    task.shortName.assign(fields->name);
    task.totalUserTime = nanosecondsFromTicks(fields->userTicks, ticksPerSecond_);
    task.totalSystemTime = nanosecondsFromTicks(fields->systemTicks, ticksPerSecond_);
    if (bootTime_ != 0) {
        const std::uint64_t seconds = fields->startTicks / ticksPerSecond_;
        if (seconds <= std::numeric_limits<std::uint64_t>::max() - bootTime_) {
            task.startSeconds = bootTime_ + seconds;
            task.startMicroseconds =
                static_cast<std::uint32_t>((fields->startTicks % ticksPerSecond_) * 1'000'000 / ticksPerSecond_);
        }
    }
    return task;
}

std::optional<std::uint32_t> ProcfsProcessTable::effectiveUserIdentifier(std::int32_t processIdentifier) const {
    // One fstatat on procfs; a tree that is not procfs says it in `status`.
    if (!isProcfs_) {
        std::array<char, 4096> buffer;
        if (const auto status =
                ProcFile::read(proc_.get(), ProcFile::ProcessFilePath(processIdentifier, "status").c_str(), buffer)) {
            return parseEffectiveUserIdentifier(*status);
        }
    }
    struct stat folder {};
    if (::fstatat(proc_.get(), ProcFile::ProcessFilePath(processIdentifier, "").c_str(), &folder, 0) != 0) {
        return std::nullopt;
    }
    return folder.st_uid;
}

std::string ProcfsProcessTable::fullName(std::int32_t processIdentifier, const ProcessTaskInformation& task,
                                         const std::optional<std::string>& executablePath) const {
    if (processIdentifier < 1 || task.shortName.size() < shortNameLimit ||
        (task.flags & ProcessTaskInformation::systemProcessFlag) != 0) {
        return {};
    }
    std::array<char, 4096> buffer;
    std::string_view firstArgument;
    if (const auto arguments =
            ProcFile::read(proc_.get(), ProcFile::ProcessFilePath(processIdentifier, "cmdline").c_str(), buffer)) {
        firstArgument = arguments->substr(0, arguments->find('\0'));
    }
    return longerName(task.shortName, executablePath.value_or(std::string()), firstArgument);
}

std::optional<std::string> ProcfsProcessTable::executablePath(std::int32_t processIdentifier) const {
    if (processIdentifier < 1) {
        return std::nullopt;
    }
    std::array<char, 4096> buffer;
    const auto target =
        ProcFile::readLink(proc_.get(), ProcFile::ProcessFilePath(processIdentifier, "exe").c_str(), buffer);
    if (!target) {
        return std::nullopt;
    }
    const auto path = executableFromLink(*target);
    if (path.empty()) {
        return std::nullopt;
    }
    return std::string(path);
}

} // namespace torrivane
