/*
 * Checks the plain value types of the system context without any provider or device. Their
 * constructors clamp numbers that are out of range, and flags such as a likely clamshell are
 * derived from the stored values. The tests pin those limits, the raw values of the enumerations,
 * and what the empty and unavailable constants contain.
 */
#include <limits>

#include <gtest/gtest.h>

#include "sensing/SystemContextModel.h"

namespace torrivane {
namespace {

// NaN compares false with everything, so a clamp or threshold written with the comparison the
// wrong way round would let it through. Several tests below use it for that reason.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DisplayContextSnapshot, DerivesClamshellAndDisplayFlags) {
    struct Case {
        bool available;
        int active, builtIn, external;
        // Expected results; the trailing underscore keeps two of them apart from the counts above.
        bool clamshell, external_, multiple, builtIn_;
    };
    // A likely clamshell needs an available reading, an external display and no built-in one. The
    // row that is unavailable with 1 external display shows that hasExternalDisplay looks at the
    // count alone, while the clamshell flag also needs availability.
    const Case cases[] = {
        {true, 1, 0, 1, true, true, false, false},   {false, 0, 0, 1, false, true, false, false},
        {true, 2, 1, 1, false, true, true, true},    {true, 1, 1, 0, false, false, false, true},
        {true, 0, 0, 0, false, false, false, false},
    };
    for (const auto& testCase : cases) {
        const DisplayContextSnapshot displays(testCase.available, testCase.active, testCase.builtIn, testCase.external);
        SCOPED_TRACE(testing::Message() << testCase.available << " " << testCase.active << " " << testCase.builtIn
                                        << " " << testCase.external);
        EXPECT_EQ(displays.isClamshellLikely(), testCase.clamshell);
        EXPECT_EQ(displays.hasExternalDisplay(), testCase.external_);
        EXPECT_EQ(displays.hasMultipleDisplays(), testCase.multiple);
        EXPECT_EQ(displays.hasBuiltInDisplay(), testCase.builtIn_);
    }
}

TEST(DisplayContextSnapshot, ClampsNegativeCountsAndUnavailableHasNone) {
    const DisplayContextSnapshot displays(true, -3, -1, -2);
    // Each negative count becomes 0 on its own, and the reading stays available.
    EXPECT_EQ(displays, DisplayContextSnapshot(true, 0, 0, 0));
    EXPECT_FALSE(displays.isClamshellLikely());
    EXPECT_EQ(DisplayContextSnapshot::unavailable, DisplayContextSnapshot(false, 0, 0, 0));
}

TEST(PowerSourceKind, RawValuesAreTheCaseNames) {
    EXPECT_EQ(toRawValue(PowerSourceKind::acPower), "acPower");
    EXPECT_EQ(toRawValue(PowerSourceKind::batteryPower), "batteryPower");
    EXPECT_EQ(toRawValue(PowerSourceKind::upsPower), "upsPower");
    EXPECT_EQ(toRawValue(PowerSourceKind::offline), "offline");
    EXPECT_EQ(toRawValue(PowerSourceKind::unknown), "unknown");
    // The text used by the power source registry is not a raw value; powerSourceKind translates it
    // instead.
    EXPECT_EQ(fromRawValue<PowerSourceKind>(std::string_view("AC Power")), std::nullopt);
}

TEST(BatteryTemperatureLevel, ThresholdsIncludeTheirLowerBoundAndNaNIsNormal) {
    // A bound belongs to the higher level: 39.99 is still warm and 40.0 is high. NaN falls through
    // to normal.
    const std::pair<double, BatteryTemperatureLevel> cases[] = {
        {34.99, BatteryTemperatureLevel::normal}, {35.0, BatteryTemperatureLevel::warm},
        {39.99, BatteryTemperatureLevel::warm},   {40.0, BatteryTemperatureLevel::high},
        {-30.0, BatteryTemperatureLevel::normal}, {nan, BatteryTemperatureLevel::normal},
    };
    for (const auto& [celsius, level] : cases) {
        EXPECT_EQ(batteryTemperatureLevel(celsius), level) << celsius;
    }
    // The levels are ordered, so code may compare them with less than.
    EXPECT_LT(BatteryTemperatureLevel::normal, BatteryTemperatureLevel::warm);
    EXPECT_LT(BatteryTemperatureLevel::warm, BatteryTemperatureLevel::high);
    EXPECT_EQ(toRawValue(BatteryTemperatureLevel::high), 2);
}

// Builds an available snapshot in which only the source and percentage vary; charging, full and
// temperature are absent.
PowerContextSnapshot power(PowerSourceKind source, std::optional<int> level) {
    return PowerContextSnapshot(true, source, level, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt);
}

TEST(PowerContextSnapshot, ClampsThePresentBatteryLevelOnly) {
    EXPECT_EQ(power(PowerSourceKind::acPower, 130).batteryLevelPercent(), 100);
    EXPECT_EQ(power(PowerSourceKind::acPower, -5).batteryLevelPercent(), 0);
    EXPECT_EQ(power(PowerSourceKind::acPower, 57).batteryLevelPercent(), 57);
    // An absent level must stay absent and not be clamped to 0, which would look like an empty
    // battery.
    EXPECT_EQ(power(PowerSourceKind::acPower, std::nullopt).batteryLevelPercent(), std::nullopt);
}

TEST(PowerContextSnapshot, OnlyMainsAndUpsCountAsExternalPower) {
    EXPECT_TRUE(power(PowerSourceKind::acPower, 50).isOnExternalPower());
    EXPECT_TRUE(power(PowerSourceKind::upsPower, 50).isOnExternalPower());
    EXPECT_FALSE(power(PowerSourceKind::batteryPower, 50).isOnExternalPower());
    // Offline and unknown do not count as external power, so a false result does not by itself
    // mean the battery is in use.
    EXPECT_FALSE(power(PowerSourceKind::offline, 50).isOnExternalPower());
    EXPECT_FALSE(power(PowerSourceKind::unknown, 50).isOnExternalPower());
}

TEST(SustainedThermalPressureSnapshot, ClampsTheDurationAndNaN) {
    EXPECT_EQ(SustainedThermalPressureSnapshot(false, -4, std::nullopt, ThermalLevel::serious).activeDuration(), 0);
    // NaN becomes 0, as a negative duration does.
    EXPECT_EQ(SustainedThermalPressureSnapshot(false, nan, std::nullopt, ThermalLevel::serious).activeDuration(), 0);
    // A valid duration keeps its fraction.
    EXPECT_EQ(SustainedThermalPressureSnapshot(true, 12.5, ThermalLevel::critical, ThermalLevel::fair).activeDuration(),
              12.5);
}

TEST(SystemContextSnapshot, EmptyIsNothingKnownAtTheStartOf1970) {
    const SystemContextSnapshot& empty = SystemContextSnapshot::empty;
    EXPECT_EQ(empty.displays, DisplayContextSnapshot::unavailable);
    EXPECT_EQ(empty.power, PowerContextSnapshot::unavailable);
    // Even with nothing measured, the minimum level is serious and not absent.
    EXPECT_EQ(empty.sustainedPressure, SustainedThermalPressureSnapshot(false, 0, std::nullopt, ThermalLevel::serious));
    EXPECT_EQ(secondsSince1970(empty.measuredAt), 0);
    // A default-constructed snapshot must equal the constant, so either can serve as the starting
    // value.
    EXPECT_EQ(SystemContextSnapshot{}, empty);

    const PowerContextSnapshot& unavailable = PowerContextSnapshot::unavailable;
    EXPECT_FALSE(unavailable.isAvailable());
    EXPECT_EQ(unavailable.source(), PowerSourceKind::unknown);
    EXPECT_FALSE(unavailable.isLowPowerModeEnabled());
    EXPECT_FALSE(unavailable.batteryTemperatureCelsius().has_value());
}

TEST(SystemContextSnapshot, EqualityComparesEveryPart) {
    // Changes a copy and starts again from empty before each further change, so each comparison
    // tests a single difference.
    SystemContextSnapshot changed = SystemContextSnapshot::empty;
    changed.measuredAt = dateFromSecondsSince1970(1);
    EXPECT_NE(changed, SystemContextSnapshot::empty);
    changed = SystemContextSnapshot::empty;
    // Differs from the unavailable constant only in low power mode.
    changed.power = PowerContextSnapshot(false, PowerSourceKind::unknown, std::nullopt, std::nullopt, std::nullopt,
                                         true, std::nullopt, std::nullopt);
    EXPECT_NE(changed, SystemContextSnapshot::empty);
    changed = SystemContextSnapshot::empty;
    // Differs only in the fully charged flag, which is false here and absent in the constant.
    changed.power = PowerContextSnapshot(false, PowerSourceKind::unknown, std::nullopt, std::nullopt, false, false,
                                         std::nullopt, std::nullopt);
    EXPECT_NE(changed, SystemContextSnapshot::empty) << "an absent flag differs from a false one";
}

TEST(SustainedThermalPressureConfiguration, RaisesTheMinimumDurationToOneSecond) {
    EXPECT_EQ(SustainedThermalPressureConfiguration(ThermalLevel::fair, 0.25).minimumDuration(), 1);
    // NaN must end up as the 1 second minimum; if kept, no duration would ever compare as long
    // enough.
    EXPECT_EQ(SustainedThermalPressureConfiguration(ThermalLevel::fair, nan).minimumDuration(), 1);
    EXPECT_EQ(SustainedThermalPressureConfiguration(ThermalLevel::fair, 30).minimumDuration(), 30);
    // The fixtures and trackers that use the default value rely on these two numbers.
    EXPECT_EQ(SustainedThermalPressureConfiguration::defaultValue,
              SustainedThermalPressureConfiguration(ThermalLevel::serious, 120));
}

} // namespace
} // namespace torrivane
