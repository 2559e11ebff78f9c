#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/DisplayList.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// Active displays from the DRM connectors of every card: a connector
// "card<N>-<type>-<index>" is an active display when its status is
// "connected" and it is "enabled". Panels (eDP, LVDS, DSI) are built in.
class DrmDisplayList final : public DisplayList {
public:
    explicit DrmDisplayList(std::filesystem::path root = "/");

    std::optional<std::vector<ActiveDisplay>> activeDisplays() const override;

    // The connector type of a connector entry ("eDP", "HDMI-A"); absent for
    // the other entries of the folder ("card0", "renderD128", "version").
    static std::optional<std::string_view> connectorType(std::string_view entryName);

    // Writeback connectors capture a picture and virtual ones stand for a
    // host's window or a remote session: neither is a screen of this machine.
    static bool isDisplayConnector(std::string_view type);
    static bool isBuiltInConnector(std::string_view type);

private:
    FileSystemRoot root_;
};

} // namespace torrivane
