#include "sensing/SystemProcessCPUProvider.h"

#include <algorithm>
#include <limits>

#include "base/UnicodeText.h"

namespace torrivane {
namespace {

std::optional<std::string> validText(const std::optional<std::string>& text) {
    return text ? std::optional<std::string>(validUTF8(*text)) : std::nullopt;
}

} // namespace

SystemProcessCPUProvider::SystemProcessCPUProvider(std::shared_ptr<const ProcessTable> table,
                                                   std::shared_ptr<const ApplicationDirectory> applications)
    : table_(std::move(table)), applications_(std::move(applications)) {}

ProcessTimebase SystemProcessCPUProvider::machTimebase() const {
    std::call_once(timebaseOnce_, [this] { timebase_ = table_ ? table_->timebase() : ProcessTimebase{}; });
    return timebase_;
}

std::vector<std::int32_t> SystemProcessCPUProvider::allProcessIdentifiers() const {
    if (!table_) {
        return {};
    }
    auto identifiers = table_->processIdentifiers();
    std::erase_if(identifiers, [](std::int32_t identifier) { return identifier < 1; });
    return identifiers;
}

std::vector<ProcessCPUReading> SystemProcessCPUProvider::readings(Date measuredAt) {
    const std::lock_guard lock(mutex_);
    ++sweep_;
    std::vector<ProcessCPUReading> result;
    const auto identifiers = allProcessIdentifiers();
    result.reserve(identifiers.size());
    for (const auto identifier : identifiers) {
        if (auto reading = readingLocked(identifier, measuredAt)) {
            result.push_back(std::move(*reading));
        }
    }
    // Processes not seen in this sweep have ended; their ids may come back
    // for other processes, which the start time tells apart anyway.
    std::erase_if(known_, [this](const auto& entry) { return entry.second.lastSweep != sweep_; });
    return result;
}

std::optional<ProcessCPUReading> SystemProcessCPUProvider::reading(std::int32_t processIdentifier, Date measuredAt) {
    const std::lock_guard lock(mutex_);
    return readingLocked(processIdentifier, measuredAt);
}

std::optional<ProcessCPUReading> SystemProcessCPUProvider::readingLocked(std::int32_t processIdentifier,
                                                                         Date measuredAt) {
    if (!table_ || processIdentifier < 1) {
        return std::nullopt;
    }
    const auto task = table_->taskInformation(processIdentifier);
    if (!task) {
        return std::nullopt; // ended, or may not be inspected
    }
    auto found = known_.find(processIdentifier);
    if (found == known_.end() || !found->second.describes(*task)) {
        auto known = readKnownProcess(processIdentifier, *task);
        if (!known) {
            if (found != known_.end()) {
                known_.erase(found);
            }
            return std::nullopt;
        }
        found = known_.insert_or_assign(processIdentifier, std::move(*known)).first;
    }
    KnownProcess& known = found->second;
    known.lastSweep = sweep_;

    ProcessCPUReading reading;
    reading.processIdentifier = processIdentifier;
    reading.parentProcessIdentifier = task->parentProcessIdentifier;
    reading.userIdentifier = task->userIdentifier;
    reading.name = known.name;
    reading.executablePath = known.executablePath;
    reading.appBundlePath = known.application.path;
    reading.appBundleIdentifier = known.application.identifier;
    reading.appDisplayName = known.application.displayName;
    reading.isSystemProcess =
        (task->flags & ProcessTaskInformation::systemProcessFlag) != 0 || task->userIdentifier == 0;
    reading.cumulativeCPUTimeNanoseconds =
        cpuTimeNanoseconds(task->totalUserTime, task->totalSystemTime, machTimebase());
    reading.startedAt = startDate(task->startSeconds, task->startMicroseconds);
    reading.measuredAt = measuredAt;
    return reading;
}

bool SystemProcessCPUProvider::KnownProcess::describes(const ProcessTaskInformation& task) const {
    return startSeconds == task.startSeconds && startMicroseconds == task.startMicroseconds &&
           shortName == task.shortName && userIdentifier == task.userIdentifier && codeStart == task.codeStart &&
           codeEnd == task.codeEnd;
}

std::optional<SystemProcessCPUProvider::KnownProcess>
SystemProcessCPUProvider::readKnownProcess(std::int32_t processIdentifier, const ProcessTaskInformation& task) const {
    KnownProcess known;
    // The link is read once and serves the full name as well.
    const auto rawExecutablePath = table_->executablePath(processIdentifier);
    known.name = processName(table_->fullName(processIdentifier, task, rawExecutablePath));
    if (known.name.empty()) {
        known.name = processName(task.shortName);
    }
    if (known.name.empty()) {
        return std::nullopt;
    }
    known.startSeconds = task.startSeconds;
    known.startMicroseconds = task.startMicroseconds;
    known.shortName = task.shortName;
    known.userIdentifier = task.userIdentifier;
    known.codeStart = task.codeStart;
    known.codeEnd = task.codeEnd;
    known.executablePath = validText(rawExecutablePath);
    known.application = ApplicationIdentity::ofProcess(applications_.get(), processIdentifier, known.executablePath);
    return known;
}

std::optional<std::string> SystemProcessCPUProvider::executablePath(std::int32_t processIdentifier) const {
    if (!table_ || processIdentifier < 1) {
        return std::nullopt;
    }
    return validText(table_->executablePath(processIdentifier));
}

ApplicationBundleInfo SystemProcessCPUProvider::appBundleInfo(const std::optional<std::string>& executablePath) const {
    return ApplicationIdentity::ofExecutable(applications_.get(), executablePath);
}

std::string SystemProcessCPUProvider::processName(std::string_view rawName) {
    // Inside the name, a line break or tab would break a one-line row.
    return oneLineName(rawName);
}

std::uint64_t SystemProcessCPUProvider::cpuTimeNanoseconds(std::uint64_t userTime, std::uint64_t systemTime,
                                                           ProcessTimebase timebase) {
    std::uint64_t total = 0;
    if (__builtin_add_overflow(userTime, systemTime, &total)) {
        total = std::numeric_limits<std::uint64_t>::max();
    }
    if (timebase.denominator == 0) {
        return total;
    }
    return scaledTime(total, timebase.numerator, timebase.denominator);
}

std::optional<Date> SystemProcessCPUProvider::startDate(std::uint64_t seconds, std::uint32_t microseconds) {
    if (seconds == 0) {
        return std::nullopt;
    }
    return dateFromSecondsSince1970(static_cast<double>(seconds) + static_cast<double>(microseconds) / 1'000'000.0);
}

} // namespace torrivane
