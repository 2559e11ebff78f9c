/*
 * Checks when low power mode counts as on. The firmware's platform_profile file is asked first,
 * and the profile saved by power-profiles-daemon is used only where that file is absent. Temporary
 * trees cover each mix of the two sources, the INI parsing is tested on plain text, and fixture
 * machines cover both together.
 */
#include <gtest/gtest.h>

#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

constexpr const char* profilePath = "sys/firmware/acpi/platform_profile";
constexpr const char* statePath = "var/lib/power-profiles-daemon/state.ini";

TEST(PlatformProfileLowPowerMode, ThePlatformProfileDecidesWhereItExists) {
    struct Case {
        std::optional<std::string_view> profile;
        std::optional<std::string_view> state;
        bool enabled;
    };
    // The third row settles the precedence: "balanced" from the firmware wins over a saved
    // "power-saver". "quiet" is not low power, and with neither file the mode is off.
    const Case cases[] = {
        {"low-power\n", std::nullopt, true},
        {"low-power\n", "[State]\nProfile=balanced\n", true},
        {"balanced\n", "[State]\nProfile=power-saver\n", false},
        {"quiet\n", std::nullopt, false},
        {std::nullopt, "[State]\nDriver=placeholder\nProfile=power-saver\n", true},
        {std::nullopt, "[State]\nProfile=balanced\n", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        testing::TemporaryDirectory tree;
        if (testCase.profile) {
            tree.write(profilePath, *testCase.profile);
        }
        if (testCase.state) {
            tree.write(statePath, *testCase.state);
        }
        EXPECT_EQ(PlatformProfileLowPowerMode(tree.path()).isLowPowerModeEnabled(), testCase.enabled)
            << testCase.profile.value_or("(none)") << " / " << testCase.state.value_or("(none)");
    }
}

TEST(PlatformProfileLowPowerMode, SavedProfileIsTheProfileKeyOfTheStateGroup) {
    // Spaces around the key and value and a carriage return are trimmed. The key must match in
    // full and stand inside [State], so "ProfileX", a line without "=" and a Profile before any
    // group give nothing.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"[State]\nDriver=platform_profile\nProfile=power-saver\n", "power-saver"},
        {"# saved\n[State]\n  Profile = power-saver  \r\n", "power-saver"},
        {"[Other]\nProfile=power-saver\n[State]\nDriver=x\n", std::nullopt},
        {"[State]\nProfileX=power-saver\nProfile\n", std::nullopt},
        {"Profile=power-saver\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, profile] : cases) {
        EXPECT_EQ(PlatformProfileLowPowerMode::savedProfile(text), profile) << text;
    }
}

TEST(PlatformProfileLowPowerMode, FixturesFromBothSources) {
    const std::pair<std::string_view, bool> cases[] = {
        {"intel-laptop/low-power-mode", true},         {"amd-laptop/low-power-mode", true},
        {"apple-silicon-laptop/low-power-mode", true}, {"intel-laptop/on-battery", false},
        {"apple-silicon-laptop/on-battery", false},    {"virtual-machine/virtual-display", false},
    };
    for (const auto& [fixture, enabled] : cases) {
        const std::filesystem::path root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / fixture;
        // A missing folder would read as "off" and let the false rows pass unnoticed.
        ASSERT_TRUE(std::filesystem::exists(root)) << root;
        EXPECT_EQ(PlatformProfileLowPowerMode(root).isLowPowerModeEnabled(), enabled) << fixture;
    }
}

} // namespace
} // namespace torrivane
