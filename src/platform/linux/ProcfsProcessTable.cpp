#include "platform/linux/ProcfsProcessTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/FileSystemRoot.h"

namespace torrivane {
namespace {

// The kernel cuts command names to 15 bytes (TASK_COMM_LEN - 1).
constexpr std::size_t shortNameLimit = 15;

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

// A stat line is a few hundred bytes; a longer one is not the kernel's.
constexpr std::size_t statBufferSize = 2048;

// Room for the entries of one listing call; a machine with more processes
// takes a few calls.
constexpr std::size_t listingBufferSize = 32 * 1024;

// The fields of a text, separated by blanks or tabs; a line break ends
// them, and so does the end of the text.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}

    // The next field; empty once there is none.
    std::string_view next() {
        while (next_ != end_ && (*next_ == ' ' || *next_ == '\t')) {
            ++next_;
        }
        const char* start = next_;
        while (next_ != end_ && *next_ != ' ' && *next_ != '\t' && *next_ != '\n') {
            ++next_;
        }
        return {start, static_cast<std::size_t>(next_ - start)};
    }

private:
    const char* next_;
    const char* end_;
};

// The process ids among the entries of folder `proc`, in increasing order,
// into `identifiers`; false when the folder cannot be listed.
bool listProcesses(int proc, std::span<char> buffer, std::vector<std::int32_t>& identifiers) {
    identifiers.clear();
    const FileDescriptor folder(::openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        return false;
    }
    constexpr std::size_t nameOffset = offsetof(dirent64, d_name);
    for (;;) {
        const ssize_t count = ::getdents64(folder.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            break;
        }
        for (std::size_t offset = 0; offset + nameOffset < static_cast<std::size_t>(count);) {
            const char* record = buffer.data() + offset;
            unsigned short length = 0;
            unsigned char type = DT_UNKNOWN;
            std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
            std::memcpy(&type, record + offsetof(dirent64, d_type), sizeof type);
            if (length <= nameOffset || offset + length > static_cast<std::size_t>(count)) {
                return false; // not what the kernel writes
            }
            offset += length;
            // Only processes are listed in /proc itself; their threads sit under <pid>/task.
            if (type != DT_DIR && type != DT_UNKNOWN) {
                continue;
            }
            const std::string_view name(record + nameOffset, ::strnlen(record + nameOffset, length - nameOffset));
            if (name.empty() || name.front() < '1' || name.front() > '9') {
                continue;
            }
            if (const auto identifier = FileSystemRoot::parseDecimal<std::int32_t>(name);
                identifier && *identifier >= 1) {
                identifiers.push_back(*identifier);
            }
        }
    }
    // Procfs lists in id order already; another tree may not.
    if (!std::is_sorted(identifiers.begin(), identifiers.end())) {
        std::sort(identifiers.begin(), identifiers.end());
    }
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    return true;
}

} // namespace

// Keeps each process's `stat` open from one sweep to the next on procfs, in
// a table in id order that each sweep merges with the listing. A file kept
// open belongs to the process that had the id when it was opened: once that
// process has ended, reading gives an error even if the id was given to
// another one, and the file is opened afresh.
class ProcfsProcessTable::Sweep final : public ProcessSweep {
public:
    Sweep(const ProcfsProcessTable& table, std::size_t heldFileLimit)
        : table_(table), heldFileLimit_(table.isProcfs_ ? heldFileLimit : 0),
          listing_(std::make_unique_for_overwrite<char[]>(listingBufferSize)) {}

    void read(std::vector<ProcessTaskEntry>& entries) override;

private:
    struct HeldFile {
        std::int32_t processIdentifier = 0;
        FileDescriptor stat;
    };

    const ProcfsProcessTable& table_;
    std::size_t heldFileLimit_;
    std::unique_ptr<char[]> listing_;
    std::vector<std::int32_t> identifiers_;
    std::vector<HeldFile> held_;     // in id order
    std::vector<HeldFile> nextHeld_; // built during a sweep, then swapped in
};

void ProcfsProcessTable::Sweep::read(std::vector<ProcessTaskEntry>& entries) {
    std::size_t count = 0;
    nextHeld_.clear();
    if (listProcesses(table_.proc_.get(), {listing_.get(), listingBufferSize}, identifiers_)) {
        std::array<char, statBufferSize> buffer;
        auto held = held_.begin();
        for (const std::int32_t identifier : identifiers_) {
            while (held != held_.end() && held->processIdentifier < identifier) {
                ++held; // ended; closed with the old table
            }
            FileDescriptor file;
            if (held != held_.end() && held->processIdentifier == identifier) {
                file = std::move(held->stat);
            }
            std::optional<std::string_view> text;
            if (file.isOpen()) {
                text = ProcFile::readFromStart(file.get(), buffer);
            }
            if (!text && heldFileLimit_ > 0) {
                // Not kept, or kept for a process that has ended: open it afresh.
                file =
                    ProcFile::openKernelFile(table_.proc_.get(), ProcFile::ProcessFilePath(identifier, "stat").c_str());
                text = ProcFile::readFromStart(file.get(), buffer);
            } else if (!text) {
                text = table_.readStat(identifier, buffer);
            }
            if (!text || text->size() == buffer.size()) {
                continue;
            }
            if (count == entries.size()) {
                entries.emplace_back();
            }
            if (!table_.readTask(identifier, *text, entries[count].task)) {
                continue;
            }
            entries[count].processIdentifier = identifier;
            ++count;
            if (file.isOpen() && nextHeld_.size() < heldFileLimit_) {
                nextHeld_.push_back({identifier, std::move(file)});
            }
        }
    }
    entries.resize(count);
    held_.swap(nextHeld_);
    nextHeld_.clear(); // closes the files of processes that have ended
}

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
    constexpr std::size_t procStatLimit = 1024 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(procStatLimit); // only what is read is touched
    if (const auto text = ProcFile::read(proc_.get(), "stat", {buffer.get(), procStatLimit})) {
        bootTime_ = parseBootTime(*text).value_or(0);
    }
    if (bootTime_ == 0) {
        log.write(SystemLogLevel::error, applicationLogSubsystem, "processes",
                  "Boot time unavailable in /proc/stat: process start times are unknown");
    }
}

std::vector<std::int32_t> ProcfsProcessTable::processIdentifiers() const {
    std::vector<std::int32_t> identifiers;
    const auto buffer = std::make_unique_for_overwrite<char[]>(listingBufferSize);
    if (!listProcesses(proc_.get(), {buffer.get(), listingBufferSize}, identifiers)) {
        identifiers.clear();
    }
    return identifiers;
}

std::unique_ptr<ProcessSweep> ProcfsProcessTable::makeSweep(std::size_t heldFileLimit) const {
    return std::make_unique<Sweep>(*this, heldFileLimit);
}

std::size_t ProcfsProcessTable::defaultHeldFileLimit() {
    constexpr std::size_t largest = 512;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    return limit.rlim_cur == RLIM_INFINITY ? largest : std::min<std::size_t>(largest, limit.rlim_cur / 4);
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
    FieldCursor cursor(line.substr(close + 1));
    std::array<std::string_view, 25> values; // fields 3 to 27
    for (std::size_t index = 0; index < values.size(); ++index) {
        values[index] = cursor.next();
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
    FieldCursor fields(*line);
    fields.next(); // real
    return FileSystemRoot::parseDecimal<std::uint32_t>(fields.next());
}

std::optional<std::uint64_t> ProcfsProcessTable::parseBootTime(std::string_view procStat) {
    auto line = lineAfterKey(procStat, "btime ");
    if (!line) {
        return std::nullopt;
    }
    FieldCursor fields(*line);
    const auto value = fields.next();
    if (!fields.next().empty()) {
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
    std::array<char, statBufferSize> buffer;
    const auto text = readStat(processIdentifier, buffer);
    ProcessTaskInformation task;
    if (!text || !readTask(processIdentifier, *text, task)) {
        return std::nullopt;
    }
    return task;
}

std::optional<std::string_view> ProcfsProcessTable::readStat(std::int32_t processIdentifier,
                                                             std::span<char> buffer) const {
    const auto text = readProcessFile(processIdentifier, "stat", buffer);
    if (!text || text->size() == buffer.size()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string_view> ProcfsProcessTable::readProcessFile(std::int32_t processIdentifier,
                                                                    std::string_view file,
                                                                    std::span<char> buffer) const {
    const ProcFile::ProcessFilePath path(processIdentifier, file);
    return isProcfs_ ? ProcFile::readFromStart(ProcFile::openKernelFile(proc_.get(), path.c_str()).get(), buffer)
                     : ProcFile::read(proc_.get(), path.c_str(), buffer);
}

bool ProcfsProcessTable::readTask(std::int32_t processIdentifier, std::string_view stat,
                                  ProcessTaskInformation& task) const {
    const auto fields = parseStat(stat);
    if (!fields) {
        return false;
    }
    const bool kernelThread = (fields->flags & kernelThreadFlag) != 0;
    // Kernel threads always run as root (their folder says so): no call needed.
    const auto user =
        kernelThread && isProcfs_ ? std::optional<std::uint32_t>(0) : effectiveUserIdentifier(processIdentifier);
    if (!user) {
        return false;
    }
    task.userIdentifier = *user;
    task.codeStart = fields->codeStart;
    task.codeEnd = fields->codeEnd;
    task.parentProcessIdentifier = fields->parentProcessIdentifier;
    task.flags = kernelThread ? ProcessTaskInformation::systemProcessFlag : 0;
    task.shortName.assign(fields->name);
    task.totalUserTime = nanosecondsFromTicks(fields->userTicks, ticksPerSecond_);
    task.totalSystemTime = nanosecondsFromTicks(fields->systemTicks, ticksPerSecond_);
    task.startSeconds = 0;
    task.startMicroseconds = 0;
    if (bootTime_ != 0) {
        const std::uint64_t seconds = fields->startTicks / ticksPerSecond_;
        if (seconds <= std::numeric_limits<std::uint64_t>::max() - bootTime_) {
            task.startSeconds = bootTime_ + seconds;
            task.startMicroseconds =
                static_cast<std::uint32_t>((fields->startTicks % ticksPerSecond_) * 1'000'000 / ticksPerSecond_);
        }
    }
    return true;
}

std::optional<std::uint32_t> ProcfsProcessTable::effectiveUserIdentifier(std::int32_t processIdentifier) const {
    // One fstatat on procfs; a tree that is not procfs says it in `status`.
    if (!isProcfs_) {
        std::array<char, 4096> buffer;
        if (const auto status = readProcessFile(processIdentifier, "status", buffer)) {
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
    if (const auto arguments = readProcessFile(processIdentifier, "cmdline", buffer)) {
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
