/*
 * Tests the settings value and its enumerations on their own, with no store behind them. Tables of
 * inputs and expected results cover normalisation and the reading of stored texts, while the
 * factory values and the picker's choices are compared with literals. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "app/AppSettings.h"

namespace torrivane {
namespace {

using Mode = MenuBarInfoMode;

TEST(AppSettings, NormalisationKeepsEveryValueValid) {
    struct Case {
        const char* name;
        AppSettings input;
        AppSettings expected;
    };
    // A generic lambda, as every change passed to it has a type of its own. It edits a copy, so
    // the cases do not affect one another.
    const auto with = [](auto change) {
        AppSettings settings = AppSettings::defaultValue;
        change(settings);
        return settings;
    };
    // The limits of 15 and 180 minutes are themselves valid: 14 becomes 15 and 181 becomes 180,
    // while 15 and 180 stay. In the last three cases the changed field is simply reset, so the
    // expected result is the plain factory value; schema 3 and schema 13 both end at 12.
    const Case cases[] = {
        {"14 minutes", with([](auto& s) { s.historyDurationMinutes = 14; }),
         with([](auto& s) { s.historyDurationMinutes = 15; })},
        {"181 minutes", with([](auto& s) { s.historyDurationMinutes = 181; }),
         with([](auto& s) { s.historyDurationMinutes = 180; })},
        {"15 minutes", with([](auto& s) { s.historyDurationMinutes = 15; }),
         with([](auto& s) { s.historyDurationMinutes = 15; })},
        {"180 minutes", with([](auto& s) { s.historyDurationMinutes = 180; }),
         with([](auto& s) { s.historyDurationMinutes = 180; })},
        {"lowest int", with([](auto& s) { s.historyDurationMinutes = std::numeric_limits<int>::min(); }),
         with([](auto& s) { s.historyDurationMinutes = 15; })},
        {"temperature without sensors", with([](auto& s) { s.menuBarInfoMode = Mode::temperature; }),
         with([](auto& s) { s.menuBarInfoMode = Mode::none; })},
        {"temperature with sensors", with([](auto& s) {
             s.menuBarInfoMode = Mode::temperature;
             s.experimentalTemperatureSensorsEnabled = true;
         }),
         with([](auto& s) {
             s.menuBarInfoMode = Mode::temperature;
             s.experimentalTemperatureSensorsEnabled = true;
         })},
        {"retired thermalScore", with([](auto& s) { s.menuBarInfoMode = Mode::thermalScore; }),
         with([](auto& s) { s.menuBarInfoMode = Mode::thermalStatus; })},
        {"retired compactAlertOnly with sensors", with([](auto& s) {
             // With the sensors on, the temperature mode would be allowed, yet the retired mode
             // still becomes thermalStatus and the sensor flag is kept.
             s.menuBarInfoMode = Mode::compactAlertOnly;
             s.experimentalTemperatureSensorsEnabled = true;
         }),
         with([](auto& s) {
             s.menuBarInfoMode = Mode::thermalStatus;
             s.experimentalTemperatureSensorsEnabled = true;
         })},
        {"consumers hidden", with([](auto& s) { s.showProcessOffenders = false; }), AppSettings::defaultValue},
        {"old schema", with([](auto& s) { s.schemaVersion = 3; }), AppSettings::defaultValue},
        {"newer schema", with([](auto& s) { s.schemaVersion = 13; }), AppSettings::defaultValue},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.input.normalized(), testCase.expected);
        // Normalising twice has to give the same as once, because a value that is saved and loaded
        // again goes through it repeatedly.
        EXPECT_EQ(testCase.input.normalized().normalized(), testCase.input.normalized());
    }
}

// Spells out each value, because tests that use defaultValue as their expectation would follow an
// accidental change to it without failing.
TEST(AppSettings, DefaultIsTheFactoryValues) {
    const auto& value = AppSettings::defaultValue;
    EXPECT_EQ(value.schemaVersion, 12);
    EXPECT_FALSE(value.experimentalTemperatureSensorsEnabled);
    EXPECT_EQ(value.menuBarInfoMode, Mode::none);
    EXPECT_FALSE(value.showDockIcon);
    EXPECT_TRUE(value.diagnosticLogsEnabled);
    EXPECT_FALSE(value.notificationsEnabled);
    EXPECT_EQ(value.notificationMinimumLevel, NotificationMinimumLevel::serious);
    EXPECT_EQ(value.recommendationVerbosity, RecommendationVerbosity::concise);
    EXPECT_TRUE(value.showProcessOffenders);
    EXPECT_TRUE(value.showContextInsights);
    EXPECT_TRUE(value.historyEnabled);
    EXPECT_EQ(value.historyDurationMinutes, 60);
    // The factory value has to be valid already, or a first load could not return it unchanged.
    EXPECT_EQ(value.normalized(), value);
}

// Reading is many to one: retired names such as "thermalScore" give the current value straight
// away, so they need no later normalisation. Matching is exact, including case, and titles shown
// to the user are not accepted.
TEST(AppSettings, StoredValuesOfTheEnumerations) {
    const std::pair<std::string_view, std::optional<Mode>> modes[] = {
        {"none", Mode::none},
        {"thermalStatus", Mode::thermalStatus},
        {"temperature", Mode::temperature},
        {"thermalScore", Mode::thermalStatus},
        {"compactAlertOnly", Mode::thermalStatus},
        {"Temperature", std::nullopt}, // a title, not a raw value
        {"Icon Only", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, mode] : modes) {
        EXPECT_EQ(menuBarInfoMode(text), mode) << text;
    }
    const std::pair<std::string_view, std::optional<NotificationMinimumLevel>> levels[] = {
        {"throttling", NotificationMinimumLevel::serious},
        {"serious", NotificationMinimumLevel::serious},
        {"critical", NotificationMinimumLevel::critical},
        {"CRITICAL", std::nullopt},
        {"fair", std::nullopt},
    };
    for (const auto& [text, level] : levels) {
        EXPECT_EQ(notificationMinimumLevel(text), level) << text;
    }
    // The generic reader is just as strict about case: "detailed" is read and "Detailed" gives
    // nothing.
    EXPECT_EQ(fromRawValue<RecommendationVerbosity>(std::string_view("detailed")), RecommendationVerbosity::detailed);
    EXPECT_EQ(fromRawValue<RecommendationVerbosity>(std::string_view("Detailed")), std::nullopt);
}

// Retired modes still have a title and count among the five enumerators, but the picker leaves
// them out with or without sensors. The vector comparison also fixes the order in which modes are
// offered.
TEST(AppSettings, PickerOffersTemperatureOnlyWithSensors) {
    EXPECT_EQ(options(false), (std::vector{Mode::none, Mode::thermalStatus}));
    EXPECT_EQ(options(true), (std::vector{Mode::none, Mode::thermalStatus, Mode::temperature}));
    const std::pair<Mode, std::string_view> titles[] = {
        {Mode::none, "Icon Only"},
        {Mode::thermalStatus, "Thermal Status"},
        {Mode::temperature, "Temperature"},
        {Mode::thermalScore, "Thermal Score"},
        {Mode::compactAlertOnly, "Alerts Only"},
    };
    for (const auto& [mode, text] : titles) {
        EXPECT_EQ(title(mode), text);
    }
    EXPECT_EQ(allCases<Mode>().size(), 5u);
}

} // namespace
} // namespace torrivane
