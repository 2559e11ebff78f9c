/*
 * Produces CPU readings for a whole sweep of processes or for a single one, joining counters read
 * anew with facts that are costly to look up and therefore kept. The kept facts, such as name,
 * path and application, live in known_, a list sorted by process id that both ways of reading
 * share under one mutex. A sweep rebuilds the list by merging it with the tasks just read, while a
 * single reading searches it and inserts, replaces or removes one entry. An entry is reused only
 * while it still matches the task.
 */
#include "sensing/SystemProcessCPUProvider.h"

#include <algorithm>
#include <limits>

#include "base/UnicodeText.h"

namespace torrivane {
namespace {

// Absent text stays absent and does not become an empty string.
std::optional<std::string> validText(const std::optional<std::string>& text) {
    return text ? std::optional<std::string>(validUTF8(*text)) : std::nullopt;
}

} // namespace

SystemProcessCPUProvider::SystemProcessCPUProvider(std::shared_ptr<const ProcessTable> table,
                                                   std::shared_ptr<const ApplicationDirectory> applications)
    : table_(std::move(table)), applications_(std::move(applications)) {}

ProcessTimebase SystemProcessCPUProvider::machTimebase() const {
    // Fetched at first use and then reused. Threads that arrive during the first fetch wait for
    // it, so none sees a half-written timebase.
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
    if (!table_) {
        return {};
    }
    // Made on the first call and kept for later sweeps.
    if (!sweep_) {
        sweep_ = table_->makeSweep();
    }
    sweep_->read(tasks_);
    std::vector<ProcessCPUReading> result;
    result.reserve(tasks_.size());
    // Both lists are in id order. Processes not in this sweep have ended and
    // are forgotten; their ids may come back for other processes, which the
    // start time tells apart anyway.
    nextKnown_.clear();
    // This position only moves forward, so the merge is one walk through both lists. With known
    // ids 5, 8 and 9 and tasks 5 and 9, entry 8 is passed over and so not carried into the new
    // list.
    auto known = known_.begin();
    for (const auto& [processIdentifier, task] : tasks_) {
        while (known != known_.end() && known->processIdentifier < processIdentifier) {
            ++known;
        }
        // A matching id is not enough: if describes fails, the facts are read again below.
        if (known != known_.end() && known->processIdentifier == processIdentifier && known->describes(task)) {
            nextKnown_.push_back(std::move(*known));
        } else if (auto derived = readKnownProcess(processIdentifier, task)) {
            nextKnown_.push_back(std::move(*derived));
        } else {
            // Without a usable name the process gets neither a reading nor a kept entry, so the
            // next sweep tries it afresh.
            continue;
        }
        result.push_back(makeReading(nextKnown_.back(), task, measuredAt));
    }
    // The swap installs the new list without copying its entries. The clear then drops what is
    // left of the old one now, not at the next sweep.
    known_.swap(nextKnown_);
    nextKnown_.clear();
    return result;
}

std::optional<ProcessCPUReading> SystemProcessCPUProvider::reading(std::int32_t processIdentifier, Date measuredAt) {
    const std::lock_guard lock(mutex_);
    return readingLocked(processIdentifier, measuredAt);
}

// The caller must hold mutex_, because known_ is searched and changed here.
std::optional<ProcessCPUReading> SystemProcessCPUProvider::readingLocked(std::int32_t processIdentifier,
                                                                         Date measuredAt) {
    if (!table_ || processIdentifier < 1) {
        return std::nullopt;
    }
    const auto task = table_->taskInformation(processIdentifier);
    if (!task) {
        return std::nullopt; // ended, or may not be inspected
    }
    // Finds the entry or, when there is none, the place where an insertion keeps the list sorted.
    // The merge in readings depends on that order.
    auto found = std::lower_bound(
        known_.begin(), known_.end(), processIdentifier,
        [](const KnownProcess& known, std::int32_t identifier) { return known.processIdentifier < identifier; });
    const bool listed = found != known_.end() && found->processIdentifier == processIdentifier;
    if (!listed || !found->describes(*task)) {
        auto known = readKnownProcess(processIdentifier, *task);
        if (!known) {
            // The kept facts no longer match the task and nothing can replace them, so the entry
            // goes.
            if (listed) {
                known_.erase(found);
            }
            return std::nullopt;
        }
        // Replacing in place keeps the id and therefore the order.
        if (listed) {
            *found = std::move(*known);
        } else {
            found = known_.insert(found, std::move(*known));
        }
    }
    return makeReading(*found, *task, measuredAt);
}

ProcessCPUReading SystemProcessCPUProvider::makeReading(const KnownProcess& known, const ProcessTaskInformation& task,
                                                        Date measuredAt) const {
    ProcessCPUReading reading;
    reading.processIdentifier = known.processIdentifier;
    reading.parentProcessIdentifier = task.parentProcessIdentifier;
    reading.userIdentifier = task.userIdentifier;
    reading.name = known.name;
    reading.executablePath = known.executablePath;
    reading.appBundlePath = known.application.path;
    reading.appBundleIdentifier = known.application.identifier;
    reading.appDisplayName = known.application.displayName;
    // User 0 is root, so root's processes count as system processes here even without the flag.
    // readKnownProcess looks at the flag alone and still reads their path and application.
    reading.isSystemProcess = (task.flags & ProcessTaskInformation::systemProcessFlag) != 0 || task.userIdentifier == 0;
    reading.cumulativeCPUTimeNanoseconds = cpuTimeNanoseconds(task.totalUserTime, task.totalSystemTime, machTimebase());
    reading.startedAt = startDate(task.startSeconds, task.startMicroseconds);
    reading.measuredAt = measuredAt;
    return reading;
}

// The start time tells apart processes that reuse an id, but a process that executes another
// program keeps both. The short name and code range can reveal that change, and the user id a
// change of user.
bool SystemProcessCPUProvider::KnownProcess::describes(const ProcessTaskInformation& task) const {
    return startSeconds == task.startSeconds && startMicroseconds == task.startMicroseconds &&
           shortName == task.shortName && userIdentifier == task.userIdentifier && codeStart == task.codeStart &&
           codeEnd == task.codeEnd;
}

std::optional<SystemProcessCPUProvider::KnownProcess>
SystemProcessCPUProvider::readKnownProcess(std::int32_t processIdentifier, const ProcessTaskInformation& task) const {
    KnownProcess known;
    known.processIdentifier = processIdentifier;
    // A process of the system itself (a kernel thread) runs no program file
    // and belongs to no application: its short name is all there is.
    const bool systemProcess = (task.flags & ProcessTaskInformation::systemProcessFlag) != 0;
    // The link is read once and serves the full name as well.
    const auto rawExecutablePath = systemProcess ? std::nullopt : table_->executablePath(processIdentifier);
    if (!systemProcess) {
        known.name = processName(table_->fullName(processIdentifier, task, rawExecutablePath));
    }
    // The short name steps in when the full name comes out empty or, for a flagged process, was
    // not asked for.
    if (known.name.empty()) {
        known.name = processName(task.shortName);
    }
    if (known.name.empty()) {
        return std::nullopt;
    }
    // These are the fields describes compares. They come from the same task information as the
    // names above, so a later difference means the kept facts may be out of date.
    known.startSeconds = task.startSeconds;
    known.startMicroseconds = task.startMicroseconds;
    known.shortName = task.shortName;
    known.userIdentifier = task.userIdentifier;
    known.codeStart = task.codeStart;
    known.codeEnd = task.codeEnd;
    // The unprocessed path served the name lookup; this converted one is kept and identifies the
    // application.
    known.executablePath = validText(rawExecutablePath);
    if (!systemProcess) {
        known.application =
            ApplicationIdentity::ofProcess(applications_.get(), processIdentifier, known.executablePath);
    }
    return known;
}

// Asks the table directly and leaves known_ alone, so it needs no lock.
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
    // An overflowing sum stays at the maximum, since a wrapped one would look like a small CPU
    // time.
    if (__builtin_add_overflow(userTime, systemTime, &total)) {
        total = std::numeric_limits<std::uint64_t>::max();
    }
    // With no valid ratio the sum is returned unscaled, which also avoids a division by zero.
    if (timebase.denominator == 0) {
        return total;
    }
    return scaledTime(total, timebase.numerator, timebase.denominator);
}

std::optional<Date> SystemProcessCPUProvider::startDate(std::uint64_t seconds, std::uint32_t microseconds) {
    // Zero seconds is taken as no start time, so the reading has none instead of a date in 1970.
    if (seconds == 0) {
        return std::nullopt;
    }
    // 5 seconds and 250000 microseconds become 5.25.
    return dateFromSecondsSince1970(static_cast<double>(seconds) + static_cast<double>(microseconds) / 1'000'000.0);
}

} // namespace torrivane
