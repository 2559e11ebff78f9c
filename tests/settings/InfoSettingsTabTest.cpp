/*
 * Checks the Info settings tab in three stages. The text functions are tried first on plain
 * values, without a widget; then the tab is fed through a fake model to see that its rows follow
 * what is published and that it calls nothing on the model; last, it is drawn light and dark,
 * empty and full, and its rows are measured. The small builders at the top fill in the snapshot
 * fields that a case does not care about.
 */
#include <gtest/gtest.h>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/ContextReadoutRow.h"
#include "settings/InfoSettingsTab.h"
#include "settings/PowerContextTexts.h"
#include "settings/TextLabel.h"
#include "support/Appearance.h"
#include "support/FakeAppModel.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::AppearanceHost;
using testing::FakeAppModel;
using testing::saveScreenshot;

// Builds an available snapshot with no battery level, temperature or temperature level, for the
// cases about the source text.
PowerContextSnapshot power(PowerSourceKind source, std::optional<bool> charging, std::optional<bool> charged,
                           bool lowPower = false) {
    return {true, source, std::nullopt, charging, charged, lowPower, std::nullopt, std::nullopt};
}

// The counterpart for the battery cases: the source is fixed to battery power, not charging, and
// just the three values that can become segments vary.
PowerContextSnapshot battery(std::optional<int> level, std::optional<double> celsius,
                             std::optional<BatteryTemperatureLevel> temperatureLevel) {
    return {true, PowerSourceKind::batteryPower, level, false, false, false, celsius, temperatureLevel};
}

TEST(InfoTexts, ProcessorNamesTheChipAndTheArchitecture) {
    struct Case {
        MacHardwareProfile profile;
        const char* expected;
    };
    // The text is the chip name without its maker plus ARM, so Apple M3 on arm64 gives M3 ARM. On
    // x86_64 the processor name is left out, and the result is the same with or without one.
    const Case cases[] = {
        {{"Mac15,12", "arm64", "Apple M3"}, "M3 ARM"},
        {{"unknown", "arm64", "Apple M2"}, "M2 ARM"},
        {{"unknown", "x86_64", "Intel(R) Core(TM) i7"}, "X86_64"},
        {{"unknown", "x86_64", std::nullopt}, "X86_64"},
        // Only exactly "arm64" reads ARM; anything else is upper-cased as it is.
        {{"unknown", "aarch64", std::nullopt}, "AARCH64"},
        {{"unknown", "arm64", std::nullopt}, "ARM"},
    };
    for (const auto& [profile, expected] : cases) {
        EXPECT_EQ(InfoSettingsTab::processorText(profile), expected) << profile.architecture;
    }
}

TEST(InfoTexts, DisplaysListBuiltInAndExternalDisplays) {
    struct Case {
        DisplayContextSnapshot displays;
        const char* text;
        const char* clamshell;
    };
    // The last three numbers are the active, built-in and external counts. A closed lid is held
    // likely when the data is available, no built-in display is listed and at least one external
    // display is; with neither kind listed, both texts fall back.
    const Case cases[] = {
        {DisplayContextSnapshot::unavailable, "Display data unavailable", "Not detected"},
        {{true, 1, 1, 0}, "Built-in display", "Not detected"},
        {{true, 2, 1, 1}, "Built-in display + External display", "Not detected"},
        {{true, 4, 1, 3}, "Built-in display + 3 external displays", "Not detected"},
        {{true, 1, 0, 1}, "External display", "Likely"},
        {{true, 2, 0, 2}, "2 external displays", "Likely"},
        // The active count plays no part.
        {{true, 3, 0, 0}, "Display data unavailable", "Not detected"},
        {{false, 2, 1, 1}, "Display data unavailable", "Not detected"},
    };
    for (const auto& [displays, text, clamshell] : cases) {
        EXPECT_EQ(InfoSettingsTab::displaysText(displays), text) << text;
        EXPECT_EQ(InfoSettingsTab::clamshellText(displays), clamshell) << text;
    }
}

TEST(InfoTexts, PowerSourceDescriptionJoinsSourceChargingAndLowPowerMode) {
    struct Case {
        PowerContextSnapshot power;
        const char* expected;
    };
    // The parts come in a fixed order: source, charge state, low power. Charged wins when both
    // charge flags are true, and a flag that is false or absent adds nothing. An unknown source
    // reads the same as no data at all.
    const Case cases[] = {
        {power(PowerSourceKind::acPower, true, false, true), "AC Power - charging - Low Power Mode"},
        {power(PowerSourceKind::acPower, true, true), "AC Power - charged"},
        {power(PowerSourceKind::acPower, std::nullopt, std::nullopt), "AC Power"},
        {power(PowerSourceKind::batteryPower, false, false), "Battery Power"},
        {power(PowerSourceKind::batteryPower, false, false, true), "Battery Power - Low Power Mode"},
        {power(PowerSourceKind::upsPower, true, std::nullopt), "UPS Power - charging"},
        {power(PowerSourceKind::offline, false, false), "Offline"},
        {power(PowerSourceKind::unknown, false, false), "Power source unavailable"},
        {PowerContextSnapshot::unavailable, "Power source unavailable"},
    };
    for (const auto& [snapshot, expected] : cases) {
        EXPECT_EQ(powerSourceDescription(snapshot), expected);
    }
}

TEST(InfoTexts, BatterySegmentsShowWhatIsKnown) {
    using Level = BatteryTemperatureLevel;
    struct Case {
        PowerContextSnapshot power;
        std::vector<std::string> expected;
    };
    // Level, temperature and temperature level each give a segment of their own when present, in
    // that order, and 36.4 is rounded to 36. The fallback text appears when all three are absent.
    const Case cases[] = {
        {battery(64, 36.4, Level::warm), {"64%", "36°C", "Warm"}},
        {battery(82, std::nullopt, std::nullopt), {"82%"}},
        {battery(std::nullopt, 45.0, std::nullopt), {"45°C"}},
        {battery(std::nullopt, std::nullopt, Level::high), {"Hot"}},
        {battery(100, 30.2, Level::normal), {"100%", "30°C", "OK"}},
        // A temperature that gives no text still holds its place.
        {battery(50, std::numeric_limits<double>::quiet_NaN(), std::nullopt), {"50%", "--"}},
        {battery(std::nullopt, std::nullopt, std::nullopt), {"Battery data unavailable"}},
        {PowerContextSnapshot::unavailable, {"Battery data unavailable"}},
    };
    for (const auto& [snapshot, expected] : cases) {
        // The locale is passed in, so the unit does not depend on the machine running the test.
        EXPECT_EQ(batterySegments(snapshot, "en_GB"), expected);
    }
    // The second segment is the temperature: 36.4 × 9 / 5 + 32 = 97.52, which rounds to 98.
    EXPECT_EQ(batterySegments(battery(64, 36.4, Level::warm), "en_US")[1], "98°F");
}

// Starts from the empty context and fills in displays and power, so that the rows for both have
// something to show. The level can be varied alone, which the colour test relies on.
SystemContextSnapshot fullContext(std::optional<BatteryTemperatureLevel> level = BatteryTemperatureLevel::warm) {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.displays = DisplayContextSnapshot(true, 2, 1, 1);
    context.power = PowerContextSnapshot(true, PowerSourceKind::acPower, 64, true, false, true, 36.4, level);
    return context;
}

TEST(InfoSettingsTab, ReadsUnavailableWhileNothingIsKnown) {
    FakeAppModel model;
    InfoSettingsTab tab(model);
    // This row has an architecture to show even before a profile is published, unlike the others.
    EXPECT_EQ(tab.processorRow()->valueLabel()->text(), "X86_64");
    EXPECT_EQ(tab.displaysRow()->valueLabel()->text(), "Display data unavailable");
    EXPECT_EQ(tab.clamshellRow()->valueLabel()->text(), "Not detected");
    EXPECT_EQ(tab.powerRow()->valueLabel()->text(), "Power source unavailable");
    EXPECT_EQ(tab.batteryRow()->segments(), QStringList{"Battery data unavailable"});
    EXPECT_EQ(tab.batteryRow()->toolTip().toStdString(), InfoSettingsTab::batteryHelpText);
    EXPECT_TRUE(model.calls.empty()) << "the tab only reads";
}

TEST(InfoSettingsTab, FollowsTheProfileAndTheContextAndColoursTheBatteryByItsLevel) {
    FakeAppModel model;
    InfoSettingsTab tab(model);
    // Published after the tab was built, so the rows have to react to the change and not just read
    // the model once.
    model.publishHardwareProfile({"Mac15,12", "arm64", "Apple M3"});
    model.publishSystemContextSnapshot(fullContext());
    EXPECT_EQ(tab.processorRow()->valueLabel()->text(), "M3 ARM");
    EXPECT_EQ(tab.displaysRow()->valueLabel()->text(), "Built-in display + External display");
    EXPECT_EQ(tab.powerRow()->valueLabel()->text(), "AC Power - charging - Low Power Mode");
    // Makes sure there are labels to look at; with none, the colour loop below would pass without
    // checking anything.
    ASSERT_EQ(tab.batteryRow()->segmentLabels().size(), 3u);
    struct Case {
        std::optional<BatteryTemperatureLevel> level;
        ThemeColor color;
    };
    // The two coloured levels come first, so the later cases also prove that the colour goes back
    // to primary.
    const Case cases[] = {
        {BatteryTemperatureLevel::warm, Theme::Colors::systemYellow},
        {BatteryTemperatureLevel::high, Theme::Colors::systemOrange},
        {BatteryTemperatureLevel::normal, ThemeColor::primary()},
        {std::nullopt, ThemeColor::primary()},
    };
    for (const auto& [level, color] : cases) {
        model.publishSystemContextSnapshot(fullContext(level));
        // The whole row takes the colour, the percentage and temperature included. With no level
        // there is one label fewer, so the labels are fetched again after each publish.
        for (auto* label : tab.batteryRow()->segmentLabels()) {
            EXPECT_EQ(label->color(), color) << label->text().toStdString();
        }
    }
    EXPECT_TRUE(model.calls.empty());
}

TEST(InfoSettingsTab, Screenshots) {
    for (bool dark : {false, true}) {
        for (bool full : {false, true}) {
            // Declared before the host, so it is destroyed after it and outlives the widgets shown
            // there.
            FakeAppModel model;
            if (full) {
                model.publishHardwareProfile({"Mac15,12", "arm64", "Apple M3"});
                model.publishSystemContextSnapshot(fullContext());
            }
            auto* tab = new InfoSettingsTab(model);
            AppearanceHost host(tab, dark);
            // Size and show come before the measuring below, because the rows get their final
            // places from the layout.
            host.resize(560, 260);
            host.show();
            const std::string name =
                std::string("settings-info-") + (full ? "full" : "empty") + (dark ? "-dark" : "-light");
            const QImage image = saveScreenshot(host, name);
            // Every row sits inside the page, one below the other.
            int bottom = 0;
            for (QWidget* row :
                 std::initializer_list<QWidget*>{tab->processorRow(), tab->displaysRow(), tab->clamshellRow(),
                                                 tab->powerRow(), tab->batteryRow()}) {
                // Mapped to the host, since positions within different parents could not be
                // compared.
                const QRect frame(row->mapTo(&host, QPoint(0, 0)), row->size());
                // QRect::bottom() is the last pixel row inside the frame: a row from 0 with height
                // 20 ends at 19, and the next may start at 20. An overlap of more than one pixel
                // row therefore fails.
                EXPECT_GE(frame.top(), bottom);
                EXPECT_EQ(frame.left(), 24);
                bottom = frame.bottom();
            }
            EXPECT_LT(bottom, host.height());
            EXPECT_FALSE(image.isNull());
        }
    }
}

} // namespace
} // namespace torrivane
