/*
 * Checks the calculations behind the monitoring page without building a widget. Samples become
 * seconds per level, and those seconds become duration texts, percentages and the values of the
 * day's summary rows. The functions under test take the present, the window or the locale as
 * arguments where they need them, so the results don't depend on the machine's clock or language.
 * Durations are listed in the order normal, fair, serious, critical.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "settings/DurationText.h"
#include "settings/MonitoringLevelStatsSection.h"
#include "settings/MonitoringSettingsTab.h"
#include "settings/MonitoringTodaySummary.h"

namespace torrivane {
namespace {

const Date now = dateFromSecondsSince1970(1'800'000'000);

// Larger values lie further back; a negative one puts the sample after now.
ThermalHistorySample sampleAt(double secondsBeforeNow, ThermalLevel level) {
    ThermalHistorySample sample;
    sample.measuredAt = now - std::chrono::duration<double>(secondsBeforeNow);
    sample.level = level;
    return sample;
}

TEST(FormatDuration, WritesSecondsMinutesAndHours) {
    // Seconds are rounded first and then cut to whole minutes: 59.5 becomes 60 and gives "1m",
    // while 119 still gives "1m". There is no day unit, so 93540 s is 25 h and 3540 s, written
    // "25h 59m". Negative values count as zero and get no minus sign.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0s"},        {59.4, "59s"},  {59.5, "1m"},       {119, "1m"}, {3599, "59m"}, {3600, "1h"}, {3660, "1h 1m"},
        {7199, "1h 59m"}, {90000, "25h"}, {93540, "25h 59m"}, {-3, "0s"},  {-0.4, "0s"},  {0.5, "1s"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(formatDuration(entry.seconds), entry.text) << entry.seconds;
    }
}

TEST(FormatDuration, GivesSomeTextForValuesThatAreNoNumberOrTooLarge) {
    EXPECT_EQ(formatDuration(std::numeric_limits<double>::quiet_NaN()), "0s");
    EXPECT_EQ(formatDuration(-std::numeric_limits<double>::infinity()), "0s");
    // Too large a value is held at the largest signed 64-bit count of seconds,
    // 9223372036854775807. That is 2562047788015215 h and 1807 s, of which 30 whole minutes are
    // shown.
    EXPECT_EQ(formatDuration(std::numeric_limits<double>::infinity()), "2562047788015215h 30m");
    EXPECT_EQ(formatDuration(1e300), "2562047788015215h 30m");
}

TEST(LevelDurations, AttributesEachSpanToTheEarlierSampleUpToTheGap) {
    // 301 s to the next sample counts nothing; 300 s counts whole; the last
    // sample runs to now.
    const std::vector<ThermalHistorySample> samples{
        sampleAt(1000, ThermalLevel::serious), // 301 s to the next: dropped
        sampleAt(699, ThermalLevel::normal),   // 300 s
        sampleAt(399, ThermalLevel::fair),     // 100 s
        sampleAt(299, ThermalLevel::critical), // 0 s: equal times count nothing
        sampleAt(299, ThermalLevel::serious),  // 299 s to now
    };
    // The two samples at 299 s must keep their given order. If they were swapped, critical would
    // be the last one and take the 299 s up to now instead of serious.
    const auto durations = MonitoringSettingsTab::levelDurations(samples, now, 3600);
    EXPECT_EQ(durations, ThermalLevelDurations(300, 100, 299, 0));
}

TEST(LevelDurations, KeepsOnlyTheWindowAndSortsStably) {
    const std::vector<ThermalHistorySample> samples{
        sampleAt(-10, ThermalLevel::critical),  // after now: ignored
        sampleAt(60, ThermalLevel::fair),       // out of order on purpose
        sampleAt(3600, ThermalLevel::normal),   // exactly an hour back: kept, 300 s gap to the next is too long
        sampleAt(3601, ThermalLevel::critical), // older than the window
        sampleAt(120, ThermalLevel::serious),
    };
    const auto durations = MonitoringSettingsTab::levelDurations(samples, now, 3600);
    // In time order the kept samples are 3600, 120 and 60 s back. The first span is 3480 s, over
    // the 300 s limit, so normal gets nothing; serious gets 120 - 60 and fair gets 60 - 0. Had the
    // sample at 3601 s been kept, critical would show 1 s.
    EXPECT_EQ(durations, ThermalLevelDurations(0, 60, 60, 0));
}

TEST(LevelDurations, DropsTheLastSpanWhenNowIsFarLater) {
    const std::vector<ThermalHistorySample> samples{sampleAt(900, ThermalLevel::fair),
                                                    sampleAt(800, ThermalLevel::fair)};
    // The first span is 900 - 800 = 100 s. The last sample is 800 s old, so its span to now is
    // over the limit and is dropped like a gap between two samples.
    EXPECT_EQ(MonitoringSettingsTab::levelDurations(samples, now, 3600), ThermalLevelDurations(0, 100, 0, 0));
    EXPECT_EQ(MonitoringSettingsTab::levelDurations({}, now, 3600), ThermalLevelDurations());
}

TEST(LevelStatRow, NamesTheLevelAndItsShare) {
    EXPECT_EQ(MonitoringLevelStatRow::levelWord(ThermalLevel::fair), "Fair");
    EXPECT_FALSE(MonitoringLevelStatRow::showsThrottling(ThermalLevel::fair));
    EXPECT_TRUE(MonitoringLevelStatRow::showsThrottling(ThermalLevel::serious));
    EXPECT_TRUE(MonitoringLevelStatRow::showsThrottling(ThermalLevel::critical));

    EXPECT_EQ(MonitoringLevelStatRow::shareText(42, 100, "en_US"), "(42%)");
    EXPECT_EQ(MonitoringLevelStatRow::shareText(1, 3, "en_US"), "(33%)");
    // A total of zero or less gives 0% instead of a division.
    EXPECT_EQ(MonitoringLevelStatRow::shareText(0, 0, "en_US"), "(0%)");
    EXPECT_EQ(MonitoringLevelStatRow::shareText(5, -1, "en_US"), "(0%)");
    // The locale places the sign: a non-breaking space before it in German.
    EXPECT_EQ(MonitoringLevelStatRow::shareText(42, 100, "de_DE"), "(42\u00A0%)");
}

TEST(TodaySummary, ListsTrackedTimeEpisodesAndTheFrequentLoad) {
    ThermalDailySummary summary("2027-01-15", ThermalLevelDurations(3000, 600, 60, 0), 1, 0,
                                {{"Xcode", 12}, {"Safari", 3}},
                                std::map<std::string, std::string>{{"Xcode", "com.apple.dt.Xcode"}}, now);
    // Tracked time is the sum over the levels: 3000 + 600 + 60 = 3660 s, or "1h 1m". Xcode is
    // named as it has the higher count, 12 against 3, and its identifier is looked up by that
    // label.
    const auto rows = MonitoringTodaySummary::rows(summary);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (MonitoringSummaryRowValues{"Tracked", "1h 1m", "timer", std::nullopt, false}));
    EXPECT_EQ(rows[1], (MonitoringSummaryRowValues{"Serious", "1 episodes", "speedometer", std::nullopt, false}));
    EXPECT_EQ(rows[2],
              (MonitoringSummaryRowValues{"Critical", "0 episodes", "exclamationmark.octagon", std::nullopt, false}));
    EXPECT_EQ(rows[3], (MonitoringSummaryRowValues{"Frequent load", "Xcode", "cpu", "com.apple.dt.Xcode", true}));
}

TEST(TodaySummary, AnEmptyDayHasNoOffenderAndNoIcon) {
    const auto rows = MonitoringTodaySummary::rows(ThermalDailySummary::empty("2027-01-15", now));
    EXPECT_EQ(rows[0].value, "0s");
    EXPECT_EQ(rows[1].value, "0 episodes");
    // The last field, whether the icon tile is shown, depends on there being a label and not on an
    // identifier.
    EXPECT_EQ(rows[3],
              (MonitoringSummaryRowValues{"Frequent load", "No clear offender yet", "cpu", std::nullopt, false}));
}

TEST(TodaySummary, ALabelWithoutIdentifierStillShowsTheIconTile) {
    ThermalDailySummary summary("2027-01-15", {}, 0, 0, {{"make", 4}}, std::nullopt, now);
    EXPECT_EQ(MonitoringTodaySummary::rows(summary)[3],
              (MonitoringSummaryRowValues{"Frequent load", "make", "cpu", std::nullopt, true}));
}

} // namespace
} // namespace torrivane
