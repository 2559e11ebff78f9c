#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torrivane {

// The information values of an application bundle that name it. Each is
// present only when the bundle holds it as a string.
struct ApplicationBundleInformation {
    std::optional<std::string> displayName; // "CFBundleDisplayName"
    std::optional<std::string> name;        // "CFBundleName"
    std::optional<std::string> identifier;  // "CFBundleIdentifier"

    bool operator==(const ApplicationBundleInformation&) const = default;
};

// The installed desktop application a process belongs to.
struct DesktopApplication {
    std::string identifier;                 // the application's id (desktop file id, Flatpak or Snap id)
    std::optional<std::string> displayName; // the name shown for it
    std::optional<std::string> path;        // the file that describes it

    bool operator==(const DesktopApplication&) const = default;
};

// Where the process CPU sampler learns which application a process belongs
// to. Calls may come from any thread.
class ApplicationDirectory {
public:
    virtual ~ApplicationDirectory() = default;

    // The bundle at `bundlePath` (an ".app" folder); nothing when no bundle
    // can be opened there.
    virtual std::optional<ApplicationBundleInformation> bundleInformation(std::string_view bundlePath) const = 0;

    // The desktop application of a process that lies in no bundle; nothing
    // when it belongs to none.
    virtual std::optional<DesktopApplication>
    desktopApplication(std::int32_t processIdentifier, const std::optional<std::string>& executablePath) const = 0;
};

} // namespace torrivane
