#include "sensing/SystemProcessCPUProvider.h"

#include <algorithm>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/UnicodeText.h"

namespace torrivane {
namespace {

constexpr std::size_t maximumDesktopNameCharacters = 128;

bool isControlOrFormat(std::int32_t character) {
    const auto type = u_charType(character);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// Control and format characters removed at both ends.
std::string trimmedControls(const std::string& text) {
    return std::string(trimmingCodePoints(text, isControlOrFormat));
}

// Valid UTF-8 text with each control character (C0, DEL, C1) replaced with a space.
std::string controlsAsSpaces(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 character = 0;
        U8_NEXT(text.data(), offset, length, character);
        if (u_charType(character) == U_CONTROL_CHAR) {
            result.push_back(' ');
        } else {
            result.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
        }
    }
    return result;
}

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
    known.application = applicationInfo(processIdentifier, known.executablePath);
    return known;
}

std::optional<std::string> SystemProcessCPUProvider::executablePath(std::int32_t processIdentifier) const {
    if (!table_ || processIdentifier < 1) {
        return std::nullopt;
    }
    return validText(table_->executablePath(processIdentifier));
}

std::string SystemProcessCPUProvider::standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto slash = std::min(path.find('/'), path.size());
        const auto component = path.substr(0, slash);
        path.remove_prefix(std::min(slash + 1, path.size()));
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
            } else if (!absolute) {
                components.push_back(component); // a relative path keeps what it cannot resolve
            }
            continue;
        }
        components.push_back(component);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t index = 0; index < components.size(); ++index) {
        if (index > 0) {
            result += '/';
        }
        result += components[index];
    }
    return result;
}

std::optional<std::string> SystemProcessCPUProvider::appBundleURL(std::string_view executablePath) {
    const std::string path = standardizedPath(executablePath);
    std::size_t start = 0;
    while (start < path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view component(path.data() + start, end - start);
        constexpr std::string_view suffix = ".app";
        if (component.size() >= suffix.size() &&
            std::equal(suffix.begin(), suffix.end(), component.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char expected, char actual) {
                           return expected == (actual >= 'A' && actual <= 'Z' ? actual - 'A' + 'a' : actual);
                       })) {
            return path.substr(0, end);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string SystemProcessCPUProvider::bundleDisplayName(const ApplicationBundleInformation& information,
                                                        std::string_view bundlePath) {
    if (information.displayName) {
        return *information.displayName;
    }
    if (information.name) {
        return *information.name;
    }
    auto folder = bundlePath.substr(std::min(bundlePath.rfind('/') + 1, bundlePath.size()));
    const auto dot = folder.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        folder = folder.substr(0, dot);
    }
    return std::string(folder);
}

ApplicationBundleInfo SystemProcessCPUProvider::appBundleInfo(const std::optional<std::string>& executablePath) const {
    if (!executablePath || !applications_) {
        return {};
    }
    const auto bundlePath = appBundleURL(*executablePath);
    if (!bundlePath) {
        return {};
    }
    const auto information = applications_->bundleInformation(*bundlePath);
    if (!information) {
        return {};
    }
    ApplicationBundleInfo info;
    info.path = bundlePath;
    info.identifier = validText(information->identifier);
    info.displayName = validUTF8(bundleDisplayName(*information, *bundlePath));
    return info;
}

ApplicationBundleInfo
SystemProcessCPUProvider::applicationInfo(std::int32_t processIdentifier,
                                          const std::optional<std::string>& executablePath) const {
    auto info = appBundleInfo(executablePath);
    if (info.path || info.identifier || info.displayName || !applications_) {
        return info;
    }
    // No bundle: the installed desktop application the process belongs to.
    const auto application = applications_->desktopApplication(processIdentifier, executablePath);
    if (!application || application->identifier.empty()) {
        return {};
    }
    info.path = validText(application->path);
    info.identifier = validUTF8(application->identifier);
    info.displayName = application->displayName ? desktopDisplayName(*application->displayName) : std::nullopt;
    return info;
}

std::string SystemProcessCPUProvider::processName(std::string_view rawName) {
    // Inside the name, a line break or tab would break a one-line row.
    return oneLineName(rawName);
}

std::optional<std::string> SystemProcessCPUProvider::desktopDisplayName(std::string_view name) {
    // Line breaks and tabs inside would break a one-line row.
    std::string text = controlsAsSpaces(validUTF8(name));
    text = characterPrefix(trimmedControls(text), maximumDesktopNameCharacters);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    text = trimmedControls(text.substr(first, text.find_last_not_of(' ') - first + 1));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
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
