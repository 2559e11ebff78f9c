/*
 * Turns paths relative to a root folder into real ones, then reads, lists and parses what is
 * there. Under a root other than "/", a path is walked component by component so that links stay
 * inside the root; under "/" the kernel does the lookup. Reads and listings resolve the path first
 * and then work on the result, and an unresolvable path becomes an empty one that they report as
 * no value or no entries. Objects hold no state beyond the root, so calls need no order.
 */
#include "platform/linux/FileSystemRoot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>

#include <dirent.h>
#include <fcntl.h>

#include "platform/BoundedFile.h"
#include "platform/linux/ProcFile.h"

namespace torrivane {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int maximumLinks = 40;
// What `readText` takes by default, and so what a line may come from.
constexpr std::size_t maximumLineFileBytes = 64 * 1024;

// Empty and "." components are dropped, so "a//./b" gives "a", "b". ".." is kept, because what it
// means depends on the links followed before it. The components are gathered first so that an
// insertion at the front keeps their order.
void appendComponents(std::string_view path, std::deque<std::string>& pending, bool atFront) {
    std::vector<std::string> components;
    while (!path.empty()) {
        const auto end = path.find('/');
        const auto component = path.substr(0, end);
        if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    if (atFront) {
        pending.insert(pending.begin(), components.begin(), components.end());
    } else {
        pending.insert(pending.end(), components.begin(), components.end());
    }
}

} // namespace

FileSystemRoot::FileSystemRoot(std::filesystem::path root)
    : root_(std::move(root)), isMachineRoot_(root_ == std::filesystem::path("/")) {}

// `pending` holds what is still to be walked, `resolved` what is settled, and `current` is always
// the root plus `resolved`. With "a/b" where "a" links to "/c", the walk takes "a", puts "c"
// before "b" and ends with "c", "b".
std::optional<std::vector<std::string>> FileSystemRoot::resolvedComponents(std::string_view relative) const {
    std::deque<std::string> pending;
    appendComponents(relative, pending, false);
    std::vector<std::string> resolved;
    std::filesystem::path current = root_;
    int links = 0;
    while (!pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        if (component == "..") {
            // At the root ".." has nothing to remove and is ignored, which keeps the walk from
            // climbing out. Elsewhere both records step back together.
            if (!resolved.empty()) {
                resolved.pop_back();
                current = current.parent_path();
            }
            continue;
        }
        // The link itself is examined, not its target: a check that followed it would let the
        // kernel take an absolute target from the machine's root.
        const auto candidate = current / component;
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(candidate, error))) {
            // Missing components are kept: the read then fails as it should.
            resolved.push_back(std::move(component));
            current = candidate;
            continue;
        }
        // The count covers the whole path, so links that point at each other end the walk at the
        // 41st instead of looping forever.
        if (++links > maximumLinks) {
            return std::nullopt;
        }
        const auto target = std::filesystem::read_symlink(candidate, error);
        if (error) {
            return std::nullopt;
        }
        const std::string text = target.string();
        // A relative target continues from the folder holding the link, since the link's own name
        // was never added to `current`. An absolute one starts over at the root.
        if (!text.empty() && text.front() == '/') {
            resolved.clear();
            current = root_;
        }
        // The target goes ahead of the components still waiting, as they lie beneath it.
        appendComponents(text, pending, true);
    }
    return resolved;
}

std::filesystem::path FileSystemRoot::resolve(std::string_view relative) const {
    // Joining a path that starts with "/" would replace the root instead of extending it.
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    if (isMachineRoot_) {
        // The kernel's own lookup is the same and costs nothing extra.
        return relative.empty() ? root_ : root_ / std::filesystem::path(relative);
    }
    const auto components = resolvedComponents(relative);
    if (!components) {
        return {};
    }
    auto path = root_;
    for (const auto& component : *components) {
        path /= component;
    }
    return path;
}

// Walks the links even when the root is "/", because the caller wants the link-free text and not
// just a path that opens. Missing components are kept, so a value does not prove that the file
// exists.
std::optional<std::string> FileSystemRoot::realPath(std::string_view relative) const {
    const auto components = resolvedComponents(relative);
    if (!components) {
        return std::nullopt;
    }
    std::string path;
    for (const auto& component : *components) {
        path.append("/").append(component);
    }
    return path.empty() ? std::string("/") : path;
}

std::optional<std::string> FileSystemRoot::readText(std::string_view relative, std::size_t maximumBytes) const {
    return readBoundedFile(resolve(relative), maximumBytes);
}

std::string_view FileSystemRoot::trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> FileSystemRoot::readLine(std::string_view relative) const {
    return readResolvedLine(resolve(relative));
}

std::optional<std::string> FileSystemRoot::readResolvedLine(const std::filesystem::path& resolved) {
    // Kernel attributes fit one page: a buffer on the stack and a single read
    // hold them. Only a longer file is read whole, to the usual limit.
    std::array<char, 4096> buffer;
    std::optional<std::string> whole;
    auto text = ProcFile::read(AT_FDCWD, resolved.c_str(), buffer);
    // A completely filled buffer cannot be told from a longer file cut off at 4096 bytes, so the
    // file is read again in full.
    if (text && text->size() == buffer.size()) {
        whole = readBoundedFile(resolved, maximumLineFileBytes);
        // `text` only views `whole`, which is therefore declared outside this block and must
        // outlive it.
        text = whole ? std::optional<std::string_view>(*whole) : std::nullopt;
    }
    if (!text) {
        return std::nullopt;
    }
    // Without a newline, `find` gives npos and the whole text is taken. A blank first line gives
    // an empty string, not a missing value.
    return std::string(trimmed(text->substr(0, text->find('\n'))));
}

std::optional<std::int64_t> FileSystemRoot::readResolvedInteger(const std::filesystem::path& resolved) {
    const auto line = readResolvedLine(resolved);
    return line ? parseInteger(*line) : std::nullopt;
}

std::optional<std::int64_t> FileSystemRoot::parseInteger(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return parseDecimal<std::int64_t>(text);
}

std::optional<std::int64_t> FileSystemRoot::readInteger(std::string_view relative) const {
    const auto line = readLine(relative);
    return line ? parseInteger(*line) : std::nullopt;
}

std::vector<std::string> FileSystemRoot::list(std::string_view relative) const {
    std::vector<std::string> names;
    for (auto& entry : listEntries(relative)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

std::vector<FolderEntry> FileSystemRoot::listEntries(std::string_view relative) const {
    std::vector<FolderEntry> entries;
    const auto folder = resolve(relative);
    // A path that did not resolve is empty and is treated like a folder that cannot be opened.
    DIR* const stream = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (stream == nullptr) {
        return entries;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            entries.push_back({std::string(name), static_cast<std::uint64_t>(entry->d_ino)});
        }
    }
    ::closedir(stream);
    // `readdir` promises no order. Sorting makes two listings of an unchanged folder compare
    // equal.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& left, const FolderEntry& right) { return left.name < right.name; });
    return entries;
}

std::vector<std::string> FileSystemRoot::listNumbered(std::string_view relative, std::string_view prefix) const {
    return numbered(list(relative), prefix);
}

std::vector<std::string> FileSystemRoot::numbered(std::vector<std::string> names, std::string_view prefix) {
    std::vector<std::pair<std::int64_t, std::string>> numbered;
    for (auto& name : names) {
        if (name.size() < prefix.size() || std::string_view(name).substr(0, prefix.size()) != prefix) {
            continue;
        }
        // The number must be taken before `name` is moved from on the next line. A suffix that is
        // not a number counts as -1 and so sorts ahead of "0".
        const auto number = parseInteger(std::string_view(name).substr(prefix.size()));
        numbered.emplace_back(number.value_or(-1), std::move(name));
    }
    // Stable, so names with equal numbers keep their incoming order: "cpu", "cpu10", "cpu2",
    // "cpufreq" with prefix "cpu" become "cpu", "cpufreq", "cpu2", "cpu10".
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<std::string> result;
    result.reserve(numbered.size());
    for (auto& entry : numbered) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

std::vector<std::int64_t> FileSystemRoot::listNumbers(std::string_view relative, std::string_view prefix,
                                                      std::string_view suffix) const {
    std::vector<std::int64_t> numbers;
    for (const auto& name : list(relative)) {
        const std::string_view view(name);
        // The name must be longer than both parts together, which leaves at least one character
        // between them and keeps the subtraction below from wrapping. For "temp1_input", 11 is
        // more than 4 + 6, leaving "1".
        if (view.size() <= prefix.size() + suffix.size() || !view.starts_with(prefix) || !view.ends_with(suffix)) {
            continue;
        }
        const auto middle = view.substr(prefix.size(), view.size() - prefix.size() - suffix.size());
        // Digits only: parseInteger alone would also take "+1" or " 1".
        if (!std::all_of(middle.begin(), middle.end(),
                         [](char character) { return character >= '0' && character <= '9'; })) {
            continue;
        }
        if (const auto number = parseInteger(middle)) {
            numbers.push_back(*number);
        }
    }
    // The names came in text order, where "temp10_input" precedes "temp2_input", so the numbers
    // need their own sort.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool FileSystemRoot::exists(std::string_view relative) const {
    std::error_code error;
    // With the error code overload, a failed lookup gives false instead of throwing; the empty
    // path of an unresolvable name gives false too.
    return std::filesystem::exists(resolve(relative), error);
}

} // namespace torrivane
