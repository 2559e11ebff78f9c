/*
 * Resolves what application a bundle path or a process belongs to. Bundle queries build the
 * Info.plist path under the root, read it within a byte cap and hand the bytes to the static
 * parsers, which share one guarded libplist step. Process queries first look for a Flatpak or Snap
 * unit in the process's cgroup text, then fall back on the desktop entry index with the executable
 * path. The static text helpers keep no state; the folder defaults read the environment on each
 * call, and their order is kept in the lists they return.
 */
#include "platform/linux/LinuxApplicationDirectory.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>

#include "platform/BoundedFile.h"
#include "platform/PropertyListBounds.h"
#include "platform/PropertyListNode.h"

namespace torrivane {
namespace {

// Applied both when the file is read and again before parsing, since the parsers are public and
// can be given bytes from elsewhere.
constexpr std::size_t maximumInfoPlistBytes = 1024 * 1024;
constexpr std::size_t maximumIdentifierBytes = 255;

// The fallback replaces only an unset or empty variable. A value holding nothing but relative
// folders gives an empty list instead. For example "/a::b:/c" gives "/a" and "/c": the empty piece
// and the relative "b" are dropped.
std::vector<std::string> splitFolders(const char* value, std::vector<std::string> fallback) {
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    std::vector<std::string> folders;
    std::string_view text(value);
    while (!text.empty()) {
        // A missing colon comes back as npos; clamping it to the text's size makes the last folder
        // end at the end of the text.
        const auto colon = std::min(text.find(':'), text.size());
        const auto folder = text.substr(0, colon);
        // Relative folders would depend on our working folder.
        if (!folder.empty() && folder.front() == '/') {
            folders.emplace_back(folder);
        }
        // For the last folder colon equals the size, so colon + 1 would step past the end, which
        // remove_prefix does not allow. The clamp empties the view and ends the loop.
        text.remove_prefix(std::min(colon + 1, text.size()));
    }
    return folders;
}

// Trailing slashes go first, so "/usr/share/" and "/usr/share" count as the same folder, while a
// lone "/" is kept. A duplicate is dropped, so a folder keeps its earliest place in the list.
void appendOnce(std::vector<std::string>& folders, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(std::move(folder));
    }
}

// Application ids become consumer group keys: only the characters that
// Flatpak and Snap allow.
bool isIdentifier(std::string_view text) {
    return !text.empty() && text.size() <= maximumIdentifierBytes &&
           std::all_of(text.begin(), text.end(), [](char character) {
               return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                      (character >= '0' && character <= '9') || character == '.' || character == '-' ||
                      character == '_';
           });
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-" followed by a UUID (8-4-4-4-12 hexadecimal digits) at the end of `text`.
bool endsWithUUID(std::string_view text) {
    constexpr std::size_t length = 36;
    // The text must be longer than the UUID itself, as the dash in front is part of the match;
    // this also keeps the index from wrapping below zero. Upper-case hexadecimal digits do not
    // match.
    if (text.size() <= length || text[text.size() - length - 1] != '-') {
        return false;
    }
    const auto uuid = text.substr(text.size() - length);
    for (std::size_t index = 0; index < length; ++index) {
        const char character = uuid[index];
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        const bool hex = (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
        if (dash ? character != '-' : !hex) {
            return false;
        }
    }
    return true;
}

// Takes "org.gnome.Maps" from "app-flatpak-org.gnome.Maps-1234.scope": prefix and ".scope" are cut
// off, then the dash and number at the end. Once prefix and suffix match, the answer is final, so
// a malformed rest gives nothing.
std::optional<std::string> flatpakIdentifier(std::string_view unit) {
    for (const std::string_view prefix : {"app-flatpak-", "flatpak-"}) {
        if (!unit.starts_with(prefix) || !unit.ends_with(".scope")) {
            continue;
        }
        // The 6 is the length of ".scope". The subtraction cannot wrap: both prefixes end in '-'
        // and the suffix starts with '.', so the two matches never overlap.
        auto rest = unit.substr(prefix.size(), unit.size() - prefix.size() - 6);
        // Searched from the end because the id may hold dashes itself; only the last one separates
        // the number.
        const auto dash = rest.rfind('-');
        if (dash == std::string_view::npos || !isDigits(rest.substr(dash + 1))) {
            return std::nullopt;
        }
        rest = rest.substr(0, dash);
        return isIdentifier(rest) ? std::optional<std::string>(rest) : std::nullopt;
    }
    return std::nullopt;
}

// "snap.<snap>.<app>-<uuid>.scope", "snap.<snap>.<app>.<uuid>.scope" or
// "snap.<snap>.<app>.service": the desktop file id "<snap>_<app>".
std::optional<std::string> snapIdentifier(std::string_view unit) {
    if (!unit.starts_with("snap.")) {
        return std::nullopt;
    }
    unit.remove_prefix(5);
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        // Matches only the form with a dash before the UUID. In the form with a dot the UUID stays
        // on here and falls away below, where the application is cut at its next dot.
        if (endsWithUUID(unit)) {
            // The dash and the 36 characters of the UUID.
            unit.remove_suffix(37);
        }
    } else if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
    } else {
        return std::nullopt;
    }
    const auto dot = unit.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto snap = unit.substr(0, dot);
    auto application = unit.substr(dot + 1);
    // Keeps what precedes the next dot, so "firefox.<uuid>" becomes "firefox"; without a dot, find
    // gives npos and the whole text stays.
    application = application.substr(0, application.find('.'));
    // Units of the form "snap.<snap>.hook..." run a snap's hooks, not an application.
    if (application == "hook" || !isIdentifier(snap) || !isIdentifier(application) ||
        snap.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(snap) + "_" + std::string(application);
}

// A missing key and a value of another type both give nothing. The text belongs to the node, so it
// is copied with its stated length before the tree goes away.
std::optional<std::string> stringValue(plist_t dictionary, const char* key) {
    const plist_t node = plist_dict_get_item(dictionary, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace

// The root is copied rather than moved into root_, because the two initialisers after it still use
// it.
LinuxApplicationDirectory::LinuxApplicationDirectory(std::filesystem::path root, std::vector<std::string> dataFolders,
                                                     std::vector<std::string> programFolders)
    : root_(root), proc_(ProcFile::openFolder((root / "proc").c_str())),
      index_(root, std::move(dataFolders), std::move(programFolders)) {}

std::vector<std::string> LinuxApplicationDirectory::defaultDataFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    // A relative HOME is treated like an unset one, so no folder is derived from it.
    const std::string homeFolder = home != nullptr && home[0] == '/' ? home : "";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        appendOnce(folders, dataHome);
    } else if (!homeFolder.empty()) {
        appendOnce(folders, homeFolder + "/.local/share");
    }
    for (auto& folder : splitFolders(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"})) {
        appendOnce(folders, std::move(folder));
    }
    // The export folders come last. Where XDG_DATA_DIRS already lists them, appendOnce leaves them
    // at their earlier place.
    if (!homeFolder.empty()) {
        appendOnce(folders, homeFolder + "/.local/share/flatpak/exports/share");
    }
    appendOnce(folders, "/var/lib/flatpak/exports/share");
    appendOnce(folders, "/var/lib/snapd/desktop");
    return folders;
}

std::vector<std::string> LinuxApplicationDirectory::defaultProgramFolders() {
    return splitFolders(std::getenv("PATH"), {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin",
                                              "/sbin", "/usr/games", "/snap/bin"});
}

std::optional<std::string> LinuxApplicationDirectory::sandboxApplicationIdentifier(std::string_view cgroup) {
    // Lines "hierarchy:controllers:path"; the unit is the path's last component.
    while (!cgroup.empty()) {
        // Same clamping as in splitFolders: the last line may lack its newline. The first line
        // with a recognised unit decides, and lines without a slash are passed over.
        const auto end = std::min(cgroup.find('\n'), cgroup.size());
        const auto line = cgroup.substr(0, end);
        cgroup.remove_prefix(std::min(end + 1, cgroup.size()));
        const auto slash = line.rfind('/');
        if (slash == std::string_view::npos) {
            continue;
        }
        const auto unit = line.substr(slash + 1);
        if (auto identifier = flatpakIdentifier(unit)) {
            return identifier;
        }
        if (auto identifier = snapIdentifier(unit)) {
            return identifier;
        }
    }
    return std::nullopt;
}

namespace {

// The Info.plist's top dictionary handed to `read`; nothing unless it is one.
template <typename Read> auto withInfoDictionary(std::string_view bytes, Read read) -> decltype(read(plist_t{})) {
    // The checks run on the raw bytes before libplist builds anything from them. The size limit
    // also makes the narrowing to 32 bits below lossless.
    if (bytes.empty() || bytes.size() > maximumInfoPlistBytes ||
        !propertyListWithinBounds(bytes, standardPropertyListBounds)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Takes the tree before the type check, so both returns below leave through its owner. What
    // `read` returns must therefore hold copies, not pointers into the tree.
    const OwnedPropertyListNode owner(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        return std::nullopt;
    }
    return read(root);
}

} // namespace

// Each field is optional on its own: a dictionary without any of the three keys still gives a
// result, with all fields empty.
std::optional<ApplicationBundleInformation> LinuxApplicationDirectory::parseInfoPlist(std::string_view bytes) {
    return withInfoDictionary(bytes, [](plist_t root) -> std::optional<ApplicationBundleInformation> {
        ApplicationBundleInformation information;
        information.displayName = stringValue(root, "CFBundleDisplayName");
        information.name = stringValue(root, "CFBundleName");
        information.identifier = stringValue(root, "CFBundleIdentifier");
        return information;
    });
}

std::optional<std::string> LinuxApplicationDirectory::parseBundleIconFile(std::string_view bytes) {
    return withInfoDictionary(bytes, [](plist_t root) { return stringValue(root, "CFBundleIconFile"); });
}

std::optional<std::string> LinuxApplicationDirectory::infoPlist(std::string_view bundlePath) const {
    if (bundlePath.empty() || bundlePath.front() != '/') {
        return std::nullopt;
    }
    // The leading slash is removed because joining an absolute path would replace root_
    // altogether. With root "/mnt", "/Applications/A.app" becomes
    // "/mnt/Applications/A.app/Contents/Info.plist".
    const auto file = root_ / std::filesystem::path(bundlePath.substr(1)) / "Contents" / "Info.plist";
    return readBoundedFile(file, maximumInfoPlistBytes);
}

std::optional<ApplicationBundleInformation>
LinuxApplicationDirectory::bundleInformation(std::string_view bundlePath) const {
    const auto bytes = infoPlist(bundlePath);
    return bytes ? parseInfoPlist(*bytes) : std::nullopt;
}

std::optional<DesktopApplication>
LinuxApplicationDirectory::desktopApplication(std::int32_t processIdentifier,
                                              const std::optional<std::string>& executablePath) const {
    // Process identifiers below 1 skip the cgroup step and go by the executable path alone. So
    // does a process whose cgroup text can't be read or names no sandbox unit.
    if (processIdentifier >= 1) {
        std::array<char, 4096> buffer;
        const ProcFile::ProcessFilePath name(processIdentifier, "cgroup");
        if (const auto cgroup = ProcFile::read(proc_.get(), name.c_str(), buffer)) {
            if (const auto identifier = sandboxApplicationIdentifier(*cgroup)) {
                // The sandbox's own entry names it; without one the id alone
                // still keeps its processes together.
                if (auto application = index_.application(*identifier)) {
                    return application;
                }
                return DesktopApplication{*identifier, std::nullopt, std::nullopt};
            }
        }
    }
    if (executablePath && !executablePath->empty()) {
        return index_.applicationStarting(*executablePath);
    }
    return std::nullopt;
}

} // namespace torrivane
