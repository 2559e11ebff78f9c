/*
 * Checks how thermal history records clean their input and derive their summaries. Samples clamp
 * numbers and sanitise names while being constructed, level durations clamp at construction and
 * then take further time per level, and a daily summary ranks its offenders on request. The name
 * rules are tested directly through static functions, then through the constructor to show that it
 * applies them. Summaries start from empty() and have their maps filled afterwards, so the ranking
 * must follow the maps' current contents. The tables compare optionals, which keeps an absent
 * value distinct from zero or an empty string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assistant/ThermalHistory.h"

namespace torrivane {
namespace {

// Varies just the two clamped inputs; the date, level and absent names are fixed so that they
// cannot affect a result.
ThermalHistorySample sampleWith(int score, std::optional<double> cpu) {
    return ThermalHistorySample(dateFromSecondsSince1970(100), ThermalLevel::fair, score, cpu, std::nullopt,
                                std::nullopt, std::nullopt, {});
}

TEST(ThermalHistorySample, ClampsScoreAndCPUShareButKeepsTemperature) {
    EXPECT_EQ(sampleWith(140, std::nullopt).score, 100);
    EXPECT_EQ(sampleWith(-3, std::nullopt).score, 0);
    EXPECT_EQ(sampleWith(57, std::nullopt).score, 57);

    struct Case {
        std::optional<double> given;
        std::optional<double> stored;
    };
    // Both ends of the 0 to 100 range are covered. NaN must become 0.0: a stored NaN would compare
    // unequal even to itself. Infinity falls to the upper bound, and an absent share stays absent
    // instead of turning into 0.
    const Case cases[] = {
        {101.5, 100.0},
        {-2.0, 0.0},
        {42.25, 42.25},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 100.0},
        {std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(sampleWith(50, testCase.given).globalCPUPercent, testCase.stored);
    }

    const ThermalHistorySample hot(Date{}, ThermalLevel::critical, 99, std::nullopt, 131.5, std::nullopt, std::nullopt,
                                   {});
    EXPECT_EQ(hot.temperatureCelsius, 131.5); // stored as given, no plausibility clamp
}

TEST(ThermalHistorySample, LabelRuleKeepsTheLastPathPieceOfAtMost48Characters) {
    const std::string sixty(60, 'a');
    // Builds 50 characters in 150 bytes. The limit of 48 counts characters, so the expected cut is
    // at 48 * 3 = 144 bytes; a limit in bytes would stop after 16 characters.
    const std::string accents = [] {
        std::string text;
        for (int index = 0; index < 50; ++index) {
            text += "e\xCC\x81"; // one character, three bytes
        }
        return text;
    }();
    struct Case {
        std::string label;
        std::optional<std::string> cleaned;
    };
    // The order of steps shows in the results. Trimming comes first, then the text after the last
    // slash, backslash or colon is taken: "folder/ Name " becomes "folder/ Name" and then " Name".
    // Input that is blank after trimming gives no label at all, whereas a trailing slash gives a
    // label that is present but empty.
    const Case cases[] = {
        {"  /Applications/Example.app/Contents/MacOS/Example \n", "Example"},
        {"C:\\Program Files\\Tools\\Runner", "Runner"},
        {"scheme:value", "value"},
        {"   \t\n ", std::nullopt},
        {"", std::nullopt},
        {"\xE2\x80\x83Ideographic\xE3\x80\x80", "Ideographic"}, // Unicode spaces trimmed too
        {sixty, std::string(48, 'a')},
        {accents, accents.substr(0, 48 * 3)},
        {"folder/ Name ", " Name"}, // the piece is not trimmed again
        {"ends/with/slash/", ""},   // an empty last piece is kept as it is
        {"tab\tand\r\nbreaks", "tab\tand\r\nbreaks"},
        {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
        {"bell\x07here\x1B", "bell\xEF\xBF\xBDhere\xEF\xBF\xBD"}, // what the history file cannot hold
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ThermalHistorySample::sanitizedOffenderLabel(testCase.label), testCase.cleaned) << testCase.label;
    }
}

TEST(ThermalHistorySample, BundleIdentifierRuleAllowsOnlyPlainIdentifiers) {
    // 100 + 1 + 99 = 200 characters. The expected 128 are the 100 a's, the dot and 27 b's.
    const std::string long200 = std::string(100, 'a') + "." + std::string(99, 'b');
    struct Case {
        std::string identifier;
        std::optional<std::string> cleaned;
    };
    // A character outside the permitted set rejects the whole identifier; it is not stripped or
    // replaced as in labels. Excess length is merely cut, and white space is forgiven at the ends
    // but not inside.
    const Case cases[] = {
        {"  com.example.Tool_2-beta \n", "com.example.Tool_2-beta"},
        {"com.example.my tool", std::nullopt},
        {"com.example.m\xC3\xBC", std::nullopt},
        {"com/example", std::nullopt},
        {"  ", std::nullopt},
        {long200, long200.substr(0, 128)},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ThermalHistorySample::sanitizedBundleIdentifier(testCase.identifier), testCase.cleaned)
            << testCase.identifier;
    }
}

TEST(ThermalHistorySample, InitialiserCleansBothNames) {
    const ThermalHistorySample sample(Date{}, ThermalLevel::normal, 10, std::nullopt, std::nullopt,
                                      std::string(" /usr/bin/Example "), std::string("bad id"), {});
    EXPECT_EQ(sample.topOffenderLabel, "Example");
    EXPECT_EQ(sample.topOffenderBundleIdentifier, std::nullopt);
}

TEST(ThermalLevelDurations, ClampsOnConstructionAndAddsOnlyPositiveTime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The arguments run normal, fair, serious, critical. Normal goes from -5 to 0 and then to 2.5,
    // fair from NaN to 0 and then to 1, while serious and critical keep 3 and 4 because -10 and
    // NaN are ignored. The total is 2.5 + 1 + 3 + 4 = 10.5.
    ThermalLevelDurations durations(-5, nan, 3, 4);
    EXPECT_EQ(durations, ThermalLevelDurations(0, 0, 3, 4));
    durations.add(2.5, ThermalLevel::normal);
    durations.add(-10, ThermalLevel::serious);
    durations.add(nan, ThermalLevel::critical);
    durations.add(1, ThermalLevel::fair);
    EXPECT_EQ(durations.duration(ThermalLevel::normal), 2.5);
    EXPECT_EQ(durations.duration(ThermalLevel::fair), 1);
    EXPECT_EQ(durations.duration(ThermalLevel::serious), 3);
    EXPECT_EQ(durations.duration(ThermalLevel::critical), 4);
    EXPECT_EQ(durations.total(), 10.5);
}

TEST(ThermalDailySummary, ClampsEpisodeCountsOnConstruction) {
    const ThermalDailySummary summary("2025-03-07", {}, -2, -1, {}, std::nullopt, Date{});
    EXPECT_EQ(summary.throttlingEpisodeCount, 0);
    EXPECT_EQ(summary.criticalEpisodeCount, 0);
}

TEST(ThermalDailySummary, TopOffenderIsTheMostCountedWithADeterministicTieBreak) {
    struct Case {
        std::map<std::string, std::int64_t> counts;
        std::optional<std::string> top;
    };
    // The highest count wins, then the collation, then code-point order. Beta and alpha tie at 3
    // and alpha wins, although its first byte is the greater one. The accented literals are split
    // because the c of "clair" is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {{{"Beta", 3}, {"alpha", 3}, {"Gamma", 1}}, "alpha"},
        {{{"Beta", 3}, {"alpha", 2}, {"Gamma", 4}}, "Gamma"},
        {{{"xcode", 2}, {"Xcode", 2}}, "Xcode"}, // equal under the collation: code-point order
        {{{"\xC3\xA9"
           "clair",
           1},
          {"Zebra", 1}},
         "\xC3\xA9"
         "clair"}, // collation, not bytes
        {{}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        ThermalDailySummary summary = ThermalDailySummary::empty("2025-03-07", Date{});
        summary.topOffenderCounts = testCase.counts;
        EXPECT_EQ(summary.topOffenderLabel(), testCase.top);
    }
}

TEST(ThermalDailySummary, TopBundleIdentifierNeedsTheLabelTheMapAndTheEntry) {
    ThermalDailySummary summary = ThermalDailySummary::empty("2025-03-07", Date{});
    EXPECT_EQ(summary.topOffenderBundleIdentifier(), std::nullopt);
    summary.topOffenderCounts = {{"Builder", 5}, {"Viewer", 1}};
    summary.topOffenderBundleIdentifiers = std::map<std::string, std::string>{{"Viewer", "com.example.viewer"}};
    // Builder leads with 5 but has no entry in the map, so the result is absent; it must not fall
    // back to the identifier of Viewer, which belongs to another offender.
    EXPECT_EQ(summary.topOffenderBundleIdentifier(), std::nullopt);
    (*summary.topOffenderBundleIdentifiers)["Builder"] = "com.example.builder";
    EXPECT_EQ(summary.topOffenderBundleIdentifier(), "com.example.builder");
    summary.topOffenderBundleIdentifiers.reset();
    EXPECT_EQ(summary.topOffenderBundleIdentifier(), std::nullopt);
}

TEST(ThermalMonitoringSnapshot, EmptyIsSharedAndDatedAtTheStartOf1970) {
    const ThermalMonitoringSnapshot& empty = ThermalMonitoringSnapshot::empty();
    // Comparing addresses proves that repeated calls return one shared object, not equal copies.
    EXPECT_EQ(&empty, &ThermalMonitoringSnapshot::empty());
    EXPECT_TRUE(empty.samples.empty());
    EXPECT_EQ(empty.measuredAt, Date{});
    EXPECT_EQ(empty.todaySummary, ThermalDailySummary::empty("unknown", Date{}));
    // ASSERT stops the test here if the map is absent, since the next line dereferences it. The
    // empty summary holds a map without entries, which differs from having no map.
    ASSERT_TRUE(empty.todaySummary.topOffenderBundleIdentifiers.has_value());
    EXPECT_TRUE(empty.todaySummary.topOffenderBundleIdentifiers->empty());
    EXPECT_EQ(empty.todaySummary.levelDurations.total(), 0);
}

} // namespace
} // namespace torrivane
