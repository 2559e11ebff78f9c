/*
 * Answers which installed application has a given desktop file id, and which one starts a given
 * executable. Both lookups take the mutex, let the index refresh itself and then read two maps: id
 * to application, and resolved executable path to id. A refresh compares stamps of the scanned
 * folders with the disk and, on a difference, rebuilds everything by walking the data folders in
 * order, so that earlier folders win. Paths are kept as the machine sees them, and the root is put
 * in front only when the disk is touched.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/BoundedFile.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {
namespace {

constexpr std::size_t maximumEntryBytes = 64 * 1024;
// Longer lines are skipped whole, never cut, so a value is either complete or absent.
constexpr std::size_t maximumLineBytes = 4096;
// The "applications" folder itself is depth 0, so entries up to three folders below it are found.
constexpr int maximumFolderDepth = 3;
// Counts the links followed for one whole path, which ends the walk when links form a circle.
constexpr int maximumLinkHops = 40;

// The string escapes of desktop entry values; others are left for Exec's quoting.
std::string unescaped(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[index] != '\\' || index + 1 == value.size()) {
            result += value[index];
            continue;
        }
        switch (value[index + 1]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        default:
            // Both characters stay, so that a later pass can read them: \\$ in the file becomes \$
            // here, and execArguments then turns that into $ inside quotes.
            result += value.substr(index, 2);
            break;
        }
        // Steps over the second character of the pair; the loop's own increment steps over the
        // backslash.
        ++index;
    }
    return result;
}

// Exec's arguments: blanks separate them; inside double quotes a backslash
// makes the next of " ` $ \ literal.
std::vector<std::string> execArguments(std::string_view exec, std::size_t maximumCount) {
    std::vector<std::string> arguments;
    std::size_t index = 0;
    while (arguments.size() < maximumCount) {
        while (index < exec.size() && (exec[index] == ' ' || exec[index] == '\t')) {
            ++index;
        }
        // Checked after the blanks, so trailing blanks do not add an empty argument. A quoted ""
        // does add one.
        if (index == exec.size()) {
            break;
        }
        std::string argument;
        // Quotes count only at the start of an argument; further in, they are ordinary characters.
        if (exec[index] == '"') {
            ++index;
            bool closed = false;
            while (index < exec.size()) {
                const char character = exec[index++];
                if (character == '"') {
                    closed = true;
                    break;
                }
                if (character == '\\' && index < exec.size()) {
                    argument += exec[index++];
                } else {
                    argument += character;
                }
            }
            // The arguments before the unclosed quote are still returned.
            if (!closed) {
                break; // malformed: an argument we cannot trust
            }
        } else {
            while (index < exec.size() && exec[index] != ' ' && exec[index] != '\t') {
                argument += exec[index++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Programs that run other programs: an entry that starts one of them says
// nothing about which application a process of that program belongs to.
bool isLauncher(std::string_view program) {
    auto name = baseName(program);
    // A name made only of digits and dots is stripped to nothing, hence the check for empty before
    // back().
    while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.')) {
        name.remove_suffix(1); // python3.11, lua5.4
    }
    // The count must match the list: a larger one would add empty names, and a program name
    // stripped to nothing would then pass for a launcher.
    static constexpr std::array<std::string_view, 27> launchers{
        "sh",   "bash",   "dash", "zsh",      "ksh",     "csh",  "tcsh",   "fish", "env",
        "sudo", "pkexec", "gio",  "xdg-open", "flatpak", "snap", "python", "perl", "ruby",
        "node", "nodejs", "java", "mono",     "wine",    "lua",  "tclsh",  "wish", "exec"};
    return std::find(launchers.begin(), launchers.end(), name) != launchers.end();
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    while (!path.empty()) {
        const auto slash = std::min(path.find('/'), path.size());
        // Empty components are dropped, so "/usr//bin/" gives "usr" and "bin".
        if (slash > 0) {
            components.emplace_back(path.substr(0, slash));
        }
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    return components;
}

std::filesystem::path underRoot(const std::filesystem::path& root, std::string_view machinePath) {
    // Joining a path that starts with a slash would discard the root, so the slashes go first:
    // root "/r" and "/usr/share" give "/r/usr/share".
    while (!machinePath.empty() && machinePath.front() == '/') {
        machinePath.remove_prefix(1);
    }
    return machinePath.empty() ? root : root / machinePath;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex(std::filesystem::path root, std::vector<std::string> dataFolders,
                                     std::vector<std::string> programFolders,
                                     std::chrono::steady_clock::duration changeCheckInterval,
                                     std::size_t maximumEntries)
    : root_(std::move(root)), dataFolders_(std::move(dataFolders)), programFolders_(std::move(programFolders)),
      changeCheckInterval_(changeCheckInterval), maximumEntries_(maximumEntries) {}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(std::string_view text) {
    Entry entry;
    bool found = false;
    bool inGroup = false;
    // Slots 0 to 4 follow the order of the texts table below, and slot 5 is for Hidden.
    std::array<bool, 6> seen{};
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = FileSystemRoot::trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#' || line.size() > maximumLineBytes) {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header ends the main group, so the Name and Exec of a "[Desktop
            // Action ...]" group do not count.
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        // Only the first equals sign splits the line, so an Exec value such as "env LANG=C app"
        // stays whole.
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) {
            continue;
        }
        const auto key = FileSystemRoot::trimmed(line.substr(0, equals));
        const auto value = FileSystemRoot::trimmed(line.substr(equals + 1));
        // A key given twice keeps its first value.
        const std::array<std::pair<std::string_view, std::string*>, 5> texts{{{"Type", &entry.type},
                                                                              {"Name", &entry.name},
                                                                              {"Exec", &entry.exec},
                                                                              {"TryExec", &entry.tryExec},
                                                                              {"Icon", &entry.icon}}};
        for (std::size_t index = 0; index < texts.size(); ++index) {
            // Keys must match exactly, so a translated "Name[de]" is passed over.
            if (key == texts[index].first && !seen[index]) {
                seen[index] = true;
                *texts[index].second = unescaped(value);
            }
        }
        if (key == "Hidden" && !seen[5]) {
            seen[5] = true;
            entry.hidden = value == "true";
        }
    }
    // Only a missing main group makes the text no entry; a group without keys still gives an
    // Entry.
    if (!found) {
        return std::nullopt;
    }
    return entry;
}

std::optional<std::string> DesktopEntryIndex::execProgram(std::string_view exec) {
    // Only the first 16 arguments are looked at; a program named after them is not found.
    auto arguments = execArguments(exec, 16);
    std::size_t index = 0;
    if (index < arguments.size() && baseName(arguments[index]) == "env") {
        // env [-i] [-u NAME] [-C FOLDER] [NAME=value]... program
        ++index;
        while (index < arguments.size() &&
               (arguments[index].starts_with('-') || arguments[index].find('=') != std::string::npos)) {
            const auto& option = arguments[index];
            if (option == "-S" || option.starts_with("--split-string")) {
                return std::nullopt; // the command is inside a string we do not split
            }
            // These options take their value as the next argument. With "env -u FOO LANG=C app"
            // the index goes from 1 to 3, then to 4, which is "app".
            index += option == "-u" || option == "-C" || option == "--unset" || option == "--chdir" ? 2 : 1;
        }
    }
    // Skipping two at once can pass the end, so the bound is tested first. A leading "%" is a
    // field code standing where the program should be.
    if (index >= arguments.size() || arguments[index].empty() || arguments[index].front() == '%' ||
        isLauncher(arguments[index])) {
        return std::nullopt;
    }
    return std::move(arguments[index]);
}

std::optional<std::string> DesktopEntryIndex::resolvedPath(const std::filesystem::path& root, std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    auto pending = pathComponents(path);
    // Used as a stack with the next component at the back, so that a link's target can be put on
    // top of what is still to be walked.
    std::reverse(pending.begin(), pending.end());
    std::string current; // "" is the root folder
    int hops = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            // Drops the last component, so "/usr/bin" becomes "/usr". At the root, current is
            // empty and the erase does nothing, so the walk cannot climb above the root.
            current.erase(std::min(current.rfind('/'), current.size()));
            continue;
        }
        const std::string next = current + "/" + component;
        const auto onDisk = underRoot(root, next);
        struct stat status {};
        // lstat shows the link itself. Links are followed by hand because the system would resolve
        // an absolute target against the real root instead of the given one.
        if (::lstat(onDisk.c_str(), &status) != 0) {
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            current = next;
            continue;
        }
        if (++hops > maximumLinkHops) {
            return std::nullopt;
        }
        std::array<char, 4096> target;
        const ssize_t length = ::readlink(onDisk.c_str(), target.data(), target.size());
        // A filled buffer may hold only part of the target.
        if (length < 1 || static_cast<std::size_t>(length) == target.size()) {
            return std::nullopt;
        }
        const std::string_view targetText(target.data(), static_cast<std::size_t>(length));
        // An absolute target starts again from the root. A relative one continues from current,
        // which is still the folder holding the link: for "/bin/vi" with "bin" linked to
        // "usr/bin", the walk goes on to "/usr/bin/vi".
        if (targetText.front() == '/') {
            current.clear();
        }
        auto components = pathComponents(targetText);
        pending.insert(pending.end(), components.rbegin(), components.rend());
    }
    struct stat status {};
    // An empty result means the path led to the root folder, which is no program.
    if (current.empty() || ::stat(underRoot(root, current).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return current;
}

std::optional<std::string> DesktopEntryIndex::programPath(std::string_view program) const {
    // Tested here as well because a TryExec value arrives without having gone through execProgram.
    if (program.empty() || isLauncher(program)) {
        return std::nullopt;
    }
    // A name with a slash is not searched for in the program folders, and resolvedPath refuses it
    // unless it is absolute.
    if (program.find('/') != std::string_view::npos) {
        return resolvedPath(root_, program);
    }
    // The order of the folders decides: the first one in which the name resolves to a regular file
    // wins.
    for (const auto& folder : programFolders_) {
        if (auto path = resolvedPath(root_, folder + "/" + std::string(program))) {
            return path;
        }
    }
    return std::nullopt;
}

DesktopEntryIndex::FolderStamp DesktopEntryIndex::stamp(const std::string& path) const {
    FolderStamp result;
    result.path = path;
    struct stat status {};
    // A missing folder still gets a stamp, so its later creation shows as a difference. The inode
    // reveals a folder that was replaced by another.
    if (::stat(underRoot(root_, path).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        result.exists = true;
        result.modifiedSeconds = status.st_mtim.tv_sec;
        result.modifiedNanoseconds = status.st_mtim.tv_nsec;
        result.inode = status.st_ino;
    }
    return result;
}

void DesktopEntryIndex::refreshIfChanged() {
    const auto now = std::chrono::steady_clock::now();
    // The caller must hold mutex_. Within the interval the maps are used as they are, without
    // touching the disk.
    if (built_ && now - lastCheck_ < changeCheckInterval_) {
        return;
    }
    // Set whatever the outcome, so an unchanged index also waits a full interval before its next
    // check.
    lastCheck_ = now;
    const bool changed = !built_ || std::any_of(stamps_.begin(), stamps_.end(),
                                                [this](const FolderStamp& old) { return stamp(old.path) != old; });
    if (changed) {
        rebuild();
    }
}

void DesktopEntryIndex::rebuild() {
    // Set even when no folder exists, so that an empty result is kept instead of being rebuilt on
    // every lookup.
    built_ = true;
    stamps_.clear();
    entryCount_ = 0;
    visited_.clear();
    byIdentifier_.clear();
    identifierByExecutable_.clear();
    for (const auto& folder : dataFolders_) {
        const std::string applications = folder + "/applications";
        // Stamped before the scan, so a change made while scanning differs from the stamp and
        // leads to another rebuild at a later check.
        stamps_.push_back(stamp(applications));
        if (stamps_.back().exists) {
            scanFolder(applications, "", 0);
        }
    }
}

void DesktopEntryIndex::scanFolder(const std::string& applicationsFolder, const std::string& relative, int depth) {
    const std::string folder = relative.empty() ? applicationsFolder : applicationsFolder + "/" + relative;
    const auto onDisk = underRoot(root_, folder);
    // Linked folders may lead back to a folder already scanned (or to one
    // of its parents): each folder is scanned once, wherever it is reached from.
    struct stat status {};
    if (::stat(onDisk.c_str(), &status) != 0 ||
        !visited_.emplace(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino))
             .second) {
        return;
    }
    std::vector<std::pair<std::string, bool>> names; // name, is a folder
    std::error_code error;
    std::filesystem::directory_iterator iterator(onDisk, error);
    // The limit covers every name in all folders together, including subfolders and files that are
    // not entries. A folder that cannot be opened gives no names.
    for (const std::filesystem::directory_iterator end; !error && iterator != end && entryCount_ < maximumEntries_;
         iterator.increment(error)) {
        std::error_code typeError;
        // is_directory follows links, so linked folders are scanned too. If the type cannot be
        // found out, the name is treated as a file.
        names.emplace_back(iterator->path().filename().string(), iterator->is_directory(typeError));
        ++entryCount_;
    }
    // The disk's order is unspecified, and the first entry for an id or an executable wins, so
    // sorting makes the choice repeatable: "a/b.desktop" comes before "a-b.desktop", and both have
    // the id "a-b".
    std::sort(names.begin(), names.end());
    for (const auto& [name, isFolder] : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (isFolder) {
            if (depth < maximumFolderDepth) {
                // Each subfolder has its own stamp, because a change inside it does not alter the
                // modification time of its parent.
                stamps_.push_back(stamp(applicationsFolder + "/" + path));
                scanFolder(applicationsFolder, path, depth + 1);
            }
            continue;
        }
        constexpr std::string_view suffix = ".desktop";
        // A file called just ".desktop" would have an empty id and is skipped.
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
            continue;
        }
        // The desktop file id: the path below "applications" with "-" for "/".
        std::string identifier = path.substr(0, path.size() - suffix.size());
        std::replace(identifier.begin(), identifier.end(), '/', '-');
        // Ids that were recorded as hidden are found here too, which keeps later folders from
        // supplying them.
        if (!byIdentifier_.contains(identifier)) {
            addEntry(identifier, applicationsFolder + "/" + path);
        }
    }
}

void DesktopEntryIndex::addEntry(const std::string& identifier, const std::string& filePath) {
    const auto text = readBoundedFile(underRoot(root_, filePath), maximumEntryBytes);
    const auto entry = text ? parse(*text) : std::nullopt;
    // Nothing is recorded for a file that cannot be read or parsed, so a later folder may still
    // supply this id.
    if (!entry) {
        return;
    }
    // A hidden entry or one that is no application hides the same id in
    // folders of lower precedence.
    if (entry->hidden || entry->type != "Application") {
        byIdentifier_.emplace(identifier, std::nullopt);
        return;
    }
    DesktopApplication application;
    application.identifier = identifier;
    if (!entry->name.empty()) {
        application.displayName = entry->name;
    }
    application.path = filePath;
    byIdentifier_.emplace(identifier, std::move(application));
    // TryExec and Exec may name different files, such as a binary and the script that starts it,
    // so each one that resolves leads to this entry.
    std::array<std::optional<std::string>, 2> programs;
    if (!entry->tryExec.empty()) {
        programs[0] = programPath(entry->tryExec);
    }
    if (const auto program = execProgram(entry->exec)) {
        programs[1] = programPath(*program);
    }
    for (const auto& program : programs) {
        if (program) {
            // The first entry to claim an executable keeps it, in scan order. When both programs
            // are the same file, the second call changes nothing.
            identifierByExecutable_.try_emplace(*program, identifier);
        }
    }
}

std::optional<DesktopApplication> DesktopEntryIndex::application(std::string_view desktopFileIdentifier) {
    const std::lock_guard lock(mutex_);
    refreshIfChanged();
    const auto found = byIdentifier_.find(std::string(desktopFileIdentifier));
    // A hidden id holds an empty value, so it gives the same answer as an unknown one. The result
    // is a copy and stays valid after the lock is released and the index is rebuilt.
    return found == byIdentifier_.end() ? std::nullopt : found->second;
}

std::optional<DesktopApplication> DesktopEntryIndex::applicationStarting(std::string_view executablePath) {
    const std::lock_guard lock(mutex_);
    refreshIfChanged();
    // The path must be in the form resolvedPath gives, with links followed and without the root; a
    // path through a link is not found.
    const auto found = identifierByExecutable_.find(std::string(executablePath));
    if (found == identifierByExecutable_.end()) {
        return std::nullopt;
    }
    const auto application = byIdentifier_.find(found->second);
    return application == byIdentifier_.end() ? std::nullopt : application->second;
}

} // namespace torrivane
