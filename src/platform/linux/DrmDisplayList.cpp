/*
 * Lists the DRM class folder in name order and keeps an entry only when its name parses as a
 * connector, its type is a screen, and its status and enabled attributes both confirm it. The name
 * tests come first, so attributes of other entries are not read. Nothing is cached: a call reads
 * the folder afresh through the root.
 */
#include "platform/linux/DrmDisplayList.h"

#include <algorithm>
#include <array>
#include <string>

namespace torrivane {

namespace {

constexpr std::string_view drmFolder = "sys/class/drm";

bool isAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

DrmDisplayList::DrmDisplayList(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string_view> DrmDisplayList::connectorType(std::string_view entryName) {
    constexpr std::string_view cardPrefix = "card";
    if (entryName.substr(0, cardPrefix.size()) != cardPrefix) {
        return std::nullopt;
    }
    const std::string_view afterPrefix = entryName.substr(cardPrefix.size());
    const auto cardEnd = afterPrefix.find('-');
    if (cardEnd == std::string_view::npos || !isAllDigits(afterPrefix.substr(0, cardEnd))) {
        return std::nullopt;
    }
    const std::string_view connector = afterPrefix.substr(cardEnd + 1);
    // The type may itself hold dashes, so the index is cut at the last one: "card1-HDMI-A-2"
    // leaves "HDMI-A-2", which splits into "HDMI-A" and "2".
    const auto indexStart = connector.rfind('-');
    if (indexStart == std::string_view::npos || indexStart == 0 || !isAllDigits(connector.substr(indexStart + 1))) {
        return std::nullopt;
    }
    // This is a view into `entryName` and lives no longer than the caller's string.
    return connector.substr(0, indexStart);
}

bool DrmDisplayList::isDisplayConnector(std::string_view type) {
    return type != "Writeback" && type != "Virtual";
}

bool DrmDisplayList::isBuiltInConnector(std::string_view type) {
    constexpr auto panels = std::to_array<std::string_view>({"eDP", "LVDS", "DSI"});
    return std::find(panels.begin(), panels.end(), type) != panels.end();
}

std::optional<std::vector<ActiveDisplay>> DrmDisplayList::activeDisplays() const {
    // No value means there is no DRM folder; an empty list means no connector is active.
    if (!root_.exists(drmFolder)) {
        return std::nullopt;
    }
    std::vector<ActiveDisplay> displays;
    for (const auto& name : root_.list(drmFolder)) {
        const auto type = connectorType(name);
        if (!type || !isDisplayConnector(*type)) {
            continue;
        }
        const std::string folder = std::string(drmFolder) + "/" + name;
        // An attribute that cannot be read gives no value, which compares unequal to the text, so
        // the connector is skipped.
        if (root_.readLine(folder + "/status") != "connected" || root_.readLine(folder + "/enabled") != "enabled") {
            continue;
        }
        displays.push_back(ActiveDisplay{name, isBuiltInConnector(*type)});
    }
    return displays;
}

} // namespace torrivane
