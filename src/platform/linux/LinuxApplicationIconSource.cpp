/*
 * Turns an application path into either an icon theme name or an image file path. Paths ending in
 * ".desktop" are read and parsed as desktop entries; other absolute paths are treated as bundles,
 * whose Info.plist comes from the application directory. Each answer fills just one of the two
 * fields.
 */
#include "platform/linux/LinuxApplicationIconSource.h"

#include "platform/AtomicFile.h"
#include "platform/linux/DesktopEntryIndex.h"

namespace torrivane {
namespace {

constexpr std::size_t maximumEntryBytes = 64 * 1024;

// A file name inside the bundle's resources, never a path out of them.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

// The directory gets no data or program folders, as it is used here only to read a bundle's
// Info.plist.
LinuxApplicationIconSource::LinuxApplicationIconSource(std::filesystem::path root)
    : root_(root), directory_(root, {}, {}) {}

// Needs a non-empty path that starts with '/', which icon() checks first. Dropping that slash
// keeps the join under root_.
std::filesystem::path LinuxApplicationIconSource::onDisk(std::string_view machinePath) const {
    return root_ / std::filesystem::path(machinePath.substr(1));
}

std::optional<ApplicationIcon> LinuxApplicationIconSource::icon(std::string_view applicationPath) const {
    if (applicationPath.empty() || applicationPath.front() != '/') {
        return std::nullopt;
    }
    if (applicationPath.ends_with(".desktop")) {
        const auto text = AtomicFile::read(onDisk(applicationPath), maximumEntryBytes);
        const auto entry = text ? DesktopEntryIndex::parse(*text) : std::nullopt;
        if (!entry || entry->icon.empty()) {
            return std::nullopt;
        }
        if (entry->icon.front() == '/') {
            return ApplicationIcon{std::nullopt, onDisk(entry->icon).string()};
        }
        return ApplicationIcon{entry->icon, std::nullopt};
    }
    const auto plist = directory_.infoPlist(applicationPath);
    auto name = plist ? LinuxApplicationDirectory::parseBundleIconFile(*plist) : std::nullopt;
    if (!name || !isPlainFileName(*name)) {
        return std::nullopt;
    }
    // The name may leave out its extension.
    if (std::filesystem::path(*name).extension().empty()) {
        *name += ".icns";
    }
    // Built without checking that the file exists, so opening it can still fail.
    const auto file = onDisk(applicationPath) / "Contents" / "Resources" / *name;
    return ApplicationIcon{std::nullopt, file.string()};
}

} // namespace torrivane
