/*
 * Decides whether low power mode is on from the firmware's profile, or from the daemon's saved
 * state where that can't be read. Both files are read on every call, so a change shows at the next
 * query.
 */
#include "platform/linux/PlatformProfileLowPowerMode.h"

namespace torrivane {

namespace {

constexpr std::string_view platformProfilePath = "sys/firmware/acpi/platform_profile";
constexpr std::string_view daemonStatePath = "var/lib/power-profiles-daemon/state.ini";
constexpr std::size_t maximumStateBytes = 16 * 1024;

} // namespace

PlatformProfileLowPowerMode::PlatformProfileLowPowerMode(std::filesystem::path root) : root_(std::move(root)) {}

bool PlatformProfileLowPowerMode::isLowPowerModeEnabled() const {
    if (const auto profile = root_.readLine(platformProfilePath)) {
        // A readable profile settles the answer even when it is another one; the daemon's file is
        // then not opened.
        return *profile == "low-power";
    }
    const auto state = root_.readText(daemonStatePath, maximumStateBytes);
    return state && savedProfile(*state) == "power-saver";
}

std::optional<std::string> PlatformProfileLowPowerMode::savedProfile(std::string_view stateFile) {
    // Only keys after a "[State]" line count, until another group begins. If "Profile" appears
    // more than once there, the last value wins.
    bool inStateGroup = false;
    std::optional<std::string> profile;
    while (!stateFile.empty()) {
        const auto lineEnd = stateFile.find('\n');
        const std::string_view line = FileSystemRoot::trimmed(stateFile.substr(0, lineEnd));
        // A last line without a newline empties the view, which ends the loop after that line is
        // handled.
        stateFile = lineEnd == std::string_view::npos ? std::string_view{} : stateFile.substr(lineEnd + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            inStateGroup = line == "[State]";
            continue;
        }
        const auto equals = line.find('=');
        if (inStateGroup && equals != std::string_view::npos &&
            FileSystemRoot::trimmed(line.substr(0, equals)) == "Profile") {
            profile = std::string(FileSystemRoot::trimmed(line.substr(equals + 1)));
        }
    }
    return profile;
}

} // namespace torrivane
