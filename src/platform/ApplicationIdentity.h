#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ApplicationDirectory.h"

namespace torrivane {

// The application bundle an executable belongs to; each field optional.
struct ApplicationBundleInfo {
    std::optional<std::string> path;
    std::optional<std::string> identifier;
    std::optional<std::string> displayName;

    bool operator==(const ApplicationBundleInfo&) const = default;
};

// Which installed application a process belongs to. The process sampler
// groups consumers by it and the running applications are found by it, so
// both see the same application for the same process.
class ApplicationIdentity {
public:
    // The ".app" bundle on the executable's path whose information opens,
    // else the desktop application `directory` finds for the process; all
    // absent when there is none (or no directory). Texts are valid UTF-8.
    static ApplicationBundleInfo ofProcess(const ApplicationDirectory* directory, std::int32_t processIdentifier,
                                           const std::optional<std::string>& executablePath);

    // The bundle part of `ofProcess` alone: all absent without a path, without
    // a bundle or when the bundle cannot be opened.
    static ApplicationBundleInfo ofExecutable(const ApplicationDirectory* directory,
                                              const std::optional<std::string>& executablePath);

    // The outermost ".app" folder (any letter case) on the standardized path,
    // so a helper application nested in an application belongs to the outer one.
    static std::optional<std::string> appBundleURL(std::string_view executablePath);

    // Redundant separators, "." and ".." removed.
    static std::string standardizedPath(std::string_view path);

    // "CFBundleDisplayName", else "CFBundleName", else the folder's name without its extension.
    static std::string bundleDisplayName(const ApplicationBundleInformation& information, std::string_view bundlePath);

    // A desktop entry's name for display: valid UTF-8 on one line, trimmed,
    // at most 128 characters; nothing when that leaves nothing.
    static std::optional<std::string> desktopDisplayName(std::string_view name);
};

} // namespace torrivane
