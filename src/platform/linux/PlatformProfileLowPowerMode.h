#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LowPowerMode.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// Low Power Mode is the firmware's "low-power" platform profile. Machines
// without a platform profile fall back on the power-profiles daemon's saved
// profile, "power-saver".
class PlatformProfileLowPowerMode final : public LowPowerMode {
public:
    explicit PlatformProfileLowPowerMode(std::filesystem::path root = "/");

    bool isLowPowerModeEnabled() const override;

    // The "Profile" key of the [State] group of the daemon's state file.
    static std::optional<std::string> savedProfile(std::string_view stateFile);

private:
    FileSystemRoot root_;
};

} // namespace torrivane
