/*
 * Tests how a tree of DRM connector folders becomes a list of active displays, with a temporary
 * folder in place of the machine's root. Names are first parsed as plain strings; then status and
 * enabled files are written and read back through activeDisplays.
 */
#include <gtest/gtest.h>

#include "platform/linux/DrmDisplayList.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

TEST(DrmDisplayList, ConnectorTypeOnlyForConnectorEntries) {
    // The type runs from the first dash to the last and may hold dashes itself, so card1-HDMI-A-1
    // gives HDMI-A. A missing or non-numeric card number, an empty type or a last part that is not
    // a plain number gives nothing.
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"card0-eDP-1", "eDP"},        {"card1-HDMI-A-1", "HDMI-A"},
        {"card12-DP-10", "DP"},        {"card0-Writeback-1", "Writeback"},
        {"card0", std::nullopt},       {"renderD128", std::nullopt},
        {"version", std::nullopt},     {"card0-eDP", std::nullopt},
        {"card0--1", std::nullopt},    {"card-eDP-1", std::nullopt},
        {"cardX-eDP-1", std::nullopt}, {"card0-eDP-1a", std::nullopt},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(DrmDisplayList::connectorType(name), type) << name;
    }
    EXPECT_TRUE(DrmDisplayList::isBuiltInConnector("eDP"));
    EXPECT_TRUE(DrmDisplayList::isBuiltInConnector("LVDS"));
    EXPECT_TRUE(DrmDisplayList::isBuiltInConnector("DSI"));
    EXPECT_FALSE(DrmDisplayList::isBuiltInConnector("DP"));
    EXPECT_FALSE(DrmDisplayList::isBuiltInConnector("edp"));
}

// Passing nothing for enabled leaves that file out altogether.
void connector(const testing::TemporaryDirectory& tree, const std::string& name, std::string_view status,
               std::optional<std::string_view> enabled) {
    tree.write("sys/class/drm/" + name + "/status", std::string(status) + "\n");
    if (enabled) {
        tree.write("sys/class/drm/" + name + "/enabled", std::string(*enabled) + "\n");
    }
}

TEST(DrmDisplayList, CountsConnectedEnabledScreensOfEveryCard) {
    testing::TemporaryDirectory tree;
    tree.write("sys/class/drm/card0/dev", "226:0\n");
    tree.write("sys/class/drm/version", "drm 1.1.0 20060810\n");
    connector(tree, "card0-eDP-1", "connected", "enabled");
    connector(tree, "card0-DP-1", "connected", "disabled");       // lid closed, panel switched off
    connector(tree, "card0-HDMI-A-1", "disconnected", "enabled"); // stale state while unplugging
    connector(tree, "card0-DP-2", "connected", std::nullopt);     // unreadable state
    connector(tree, "card1-HDMI-A-1", "connected", "enabled");
    connector(tree, "card1-LVDS-1", "connected", "enabled");
    // Writeback and Virtual connectors are left out of the result although both files say they are
    // in use.
    connector(tree, "card1-Writeback-1", "connected", "enabled");
    connector(tree, "card2-Virtual-1", "connected", "enabled");

    const auto displays = DrmDisplayList(tree.path()).activeDisplays();
    ASSERT_TRUE(displays.has_value());
    // Three of the eight connectors remain, from both cards; the flag is true for the built-in
    // types eDP and LVDS.
    EXPECT_EQ(*displays,
              (std::vector<ActiveDisplay>{{"card0-eDP-1", true}, {"card1-HDMI-A-1", false}, {"card1-LVDS-1", true}}));
}

TEST(DrmDisplayList, MissingFolderIsUnreadableAndEmptyFolderHasNoDisplays) {
    testing::TemporaryDirectory tree;
    // A caller can tell the two cases apart: no folder gives nothing, a folder without connectors
    // gives an empty list.
    EXPECT_EQ(DrmDisplayList(tree.path()).activeDisplays(), std::nullopt);
    tree.write("sys/class/drm/version", "drm 1.1.0 20060810\n");
    EXPECT_EQ(DrmDisplayList(tree.path()).activeDisplays(), std::vector<ActiveDisplay>{});
}

} // namespace
} // namespace torrivane
