#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ApplicationDirectory.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/ProcFile.h"

namespace torrivane {

// Application identity on Linux, under a root: ".app" bundles by their
// Contents/Info.plist (read with libplist), and desktop applications by the
// Flatpak or Snap id in /proc/<pid>/cgroup or by the desktop entry that
// starts the process's executable.
class LinuxApplicationDirectory final : public ApplicationDirectory {
public:
    // Data and program folders are machine paths taken under `root`.
    explicit LinuxApplicationDirectory(std::filesystem::path root = "/",
                                       std::vector<std::string> dataFolders = defaultDataFolders(),
                                       std::vector<std::string> programFolders = defaultProgramFolders());

    std::optional<ApplicationBundleInformation> bundleInformation(std::string_view bundlePath) const override;
    std::optional<DesktopApplication>
    desktopApplication(std::int32_t processIdentifier, const std::optional<std::string>& executablePath) const override;

    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or
    // /usr/local/share:/usr/share), then the Flatpak and Snap export folders
    // that a session started without them would miss.
    static std::vector<std::string> defaultDataFolders();
    // The folders of $PATH (or the usual ones).
    static std::vector<std::string> defaultProgramFolders();

    // The desktop file id of the Flatpak ("app-flatpak-<id>-<n>.scope") or
    // Snap ("snap.<snap>.<app>...") unit in a /proc/<pid>/cgroup text.
    static std::optional<std::string> sandboxApplicationIdentifier(std::string_view cgroup);

    // An Info.plist (XML or binary); nothing unless it is a dictionary.
    static std::optional<ApplicationBundleInformation> parseInfoPlist(std::string_view bytes);
    // Its "CFBundleIconFile", the icon's file name in the bundle's resources.
    static std::optional<std::string> parseBundleIconFile(std::string_view bytes);
    // The Info.plist of the ".app" folder at `bundlePath` (a machine path), as read.
    std::optional<std::string> infoPlist(std::string_view bundlePath) const;

private:
    std::filesystem::path root_;
    FileDescriptor proc_;
    mutable DesktopEntryIndex index_;
};

} // namespace torrivane
