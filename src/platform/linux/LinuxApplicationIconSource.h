#pragma once

#include <filesystem>

#include "platform/ApplicationIconSource.h"
#include "platform/linux/LinuxApplicationDirectory.h"

namespace torrivane {

// Application icons as the desktop finds them: a desktop entry's "Icon" (a
// name for the icon theme, or an absolute image path), or an ".app" bundle's
// "CFBundleIconFile" in its Contents/Resources. Paths are machine paths taken
// under `root`; the file paths it gives are the ones to open.
class LinuxApplicationIconSource final : public ApplicationIconSource {
public:
    explicit LinuxApplicationIconSource(std::filesystem::path root = "/");

    std::optional<ApplicationIcon> icon(std::string_view applicationPath) const override;

private:
    std::filesystem::path onDisk(std::string_view machinePath) const;

    std::filesystem::path root_;
    LinuxApplicationDirectory directory_;
};

} // namespace torrivane
