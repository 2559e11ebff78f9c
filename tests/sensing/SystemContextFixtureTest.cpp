/*
 * Runs the real Linux readers on captured file trees and compares the complete context with a
 * table of expected values. For each case a new engine is built on the fixture's root folder, one
 * snapshot is taken without a thermal score, and displays, pressure, time and power are checked in
 * turn. To add a machine state, add its folder with a sys tree and a row in the table.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/DrmDisplayList.h"
#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "sensing/SystemContextEngine.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"

namespace torrivane {
namespace {

// Gives the display, power source and low power mode readers the same root, so the parts of a
// context describe one machine. The constructor call is returned directly, which builds the engine
// in the caller's place without a copy or move.
SystemContextEngine engineOn(const std::filesystem::path& root) {
    return SystemContextEngine(
        std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>(root)),
        std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(root),
                                                     std::make_shared<PlatformProfileLowPowerMode>(root)),
        SustainedThermalPressureConfiguration::defaultValue.minimumLevel(),
        SustainedThermalPressureConfiguration::defaultValue.minimumDuration());
}

// What each captured machine state gives, end to end through the Linux layers.
TEST(SystemContextFixtures, EachMachineStateGivesItsContext) {
    using enum PowerSourceKind;
    using Level = BatteryTemperatureLevel;
    // Shortens the rows: a field set to none must be absent, which is different from false or 0.
    constexpr auto none = std::nullopt;
    struct Case {
        const char* fixture;
        DisplayContextSnapshot displays;
        PowerContextSnapshot power;
    };
    // A laptop with only its own screen active: available, 1 active, 1 built-in, 0 external.
    const DisplayContextSnapshot panel(true, 1, 1, 0);
    // After availability, source and percentage, the three flags in a power row are charging,
    // fully charged and low power mode, followed by the temperature and its level. The level
    // follows from the temperature: 30.15 is normal, 35.85 is warm because it is at least 35, and
    // 41.25 is high because it is at least 40. The row with the closed lid is external only, so it
    // is also the one where a clamshell is likely.
    const Case cases[] = {
        {"intel-laptop/on-battery", panel, {true, batteryPower, 57, false, false, false, none, none}},
        {"intel-laptop/charging", panel, {true, acPower, 43, true, false, false, none, none}},
        {"intel-laptop/full", panel, {true, acPower, 100, false, true, false, none, none}},
        {"intel-laptop/low-power-mode", panel, {true, batteryPower, 31, false, false, true, none, none}},
        {"intel-laptop/lid-closed-external-monitor",
         {true, 1, 0, 1},
         {true, acPower, 80, false, false, false, none, none}},
        // The first battery counts; the second one is the one discharging.
        {"intel-laptop/two-batteries", panel, {true, batteryPower, 94, none, none, false, none, none}},
        {"intel-laptop/bluetooth-mouse-battery", panel, {true, acPower, 71, true, false, false, none, none}},
        {"amd-laptop/on-battery", panel, {true, batteryPower, 64, false, false, false, none, none}},
        {"amd-laptop/charging-external-monitor", {true, 2, 1, 1}, {true, acPower, 52, true, false, false, none, none}},
        {"amd-laptop/low-power-mode", panel, {true, batteryPower, 22, false, false, true, none, none}},
        {"apple-silicon-laptop/on-battery", panel, {true, batteryPower, 76, false, false, false, 30.15, Level::normal}},
        {"apple-silicon-laptop/charging", panel, {true, acPower, 41, true, false, false, 35.85, Level::warm}},
        {"apple-silicon-laptop/full", panel, {true, acPower, 100, false, true, false, 29.65, Level::normal}},
        {"apple-silicon-laptop/low-power-mode",
         panel,
         {true, batteryPower, 48, false, false, true, 41.25, Level::high}},
        {"virtual-machine/virtual-display", DisplayContextSnapshot::unavailable, PowerContextSnapshot::unavailable},
    };
    const Date now = dateFromSecondsSince1970(1'750'000'000);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.fixture);
        const std::filesystem::path root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / testCase.fixture;
        // A wrong fixture name ends the test here with its path, instead of appearing as a set of
        // mismatched values further on.
        ASSERT_TRUE(std::filesystem::exists(root / "sys")) << root;
        // A new engine for each case means no pressure stretch can pass from one machine to
        // another. With no score the pressure must come out as inactive.
        const SystemContextSnapshot context = engineOn(root).snapshot(std::nullopt, now);
        EXPECT_EQ(context.displays, testCase.displays);
        EXPECT_EQ(context.displays.isClamshellLikely(), testCase.displays.isClamshellLikely());
        EXPECT_EQ(context.sustainedPressure, SustainedThermalPressureSnapshot::inactive);
        EXPECT_EQ(context.measuredAt, now);

        // Power is compared field by field, not as a whole, because the temperature is a computed
        // double that needs a tolerance. It also makes a failure name the field that differs.
        const PowerContextSnapshot& power = context.power;
        const PowerContextSnapshot& expected = testCase.power;
        EXPECT_EQ(power.isAvailable(), expected.isAvailable());
        EXPECT_EQ(power.source(), expected.source());
        EXPECT_EQ(power.batteryLevelPercent(), expected.batteryLevelPercent());
        EXPECT_EQ(power.isCharging(), expected.isCharging());
        EXPECT_EQ(power.isFullyCharged(), expected.isFullyCharged());
        EXPECT_EQ(power.isLowPowerModeEnabled(), expected.isLowPowerModeEnabled());
        EXPECT_EQ(power.batteryTemperatureLevel(), expected.batteryTemperatureLevel());
        // Both sides must agree on having a temperature before the dereferences below; since the
        // test stops here otherwise, checking one of them is then enough.
        ASSERT_EQ(power.batteryTemperatureCelsius().has_value(), expected.batteryTemperatureCelsius().has_value());
        if (power.batteryTemperatureCelsius()) {
            EXPECT_NEAR(*power.batteryTemperatureCelsius(), *expected.batteryTemperatureCelsius(), 1e-9);
        }
    }
}

} // namespace
} // namespace torrivane
