/*
 * Fixes the numbers of ThermalScorer, which turns a ThermalReading and an optional previous score
 * into a ThermalScore. A raw score is the higher of the pressure score and a curve over the
 * hottest counted sensor; the difference from the previous score then sets the trend and may add a
 * bonus, and the final score sets level, effect intensity and sampling rate. The scorer keeps
 * nothing that these cases rely on: history comes in only through the previous score argument.
 * Tables give the expected values at and beside each threshold.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sensing/ThermalScorer.h"

namespace torrivane {
namespace {

const ThermalTemperatureThresholds defaults = ThermalTemperatureThresholds::defaultValue;

ThermalReading reading(ThermalPressureLevel pressure, SystemThermalState state = SystemThermalState::nominal,
                       std::vector<TemperatureReading> temperatures = {}) {
    // Worked out before the vector is moved into the result, since afterwards its emptiness would
    // say nothing about the input.
    const auto source = temperatures.empty() ? ThermalDataSource::official : ThermalDataSource::mixed;
    return ThermalReading{state, pressure, std::move(temperatures), source, dateFromSecondsSince1970(42)};
}

// Only the number varies. The level stays normal even for a score of 90, so the trends expected
// from it rest on the number alone.
ThermalScore previous(int score) {
    return ThermalScore(score, ThermalLevel::normal, 0, false, 0.5, std::nullopt, ThermalDataSource::official,
                        SystemThermalState::nominal, ThermalPressureLevel::nominal, ThermalTrend::stable, Date{});
}

// A reading whose raw score is exactly `raw`, through a CPU sensor whose curve
// value is `raw` with nominal pressure (8) beneath it.
ThermalReading readingWithRawScore(int raw) {
    // Searches the curve upwards and takes the coolest temperature that gives the value, so
    // callers need not invert the curve. The steepest band climbs 35 points over 7 degrees, about
    // 0.2 degrees for each point, so steps of 0.01 cannot skip one. raw must be at least 8,
    // because nominal pressure would lift a lower curve value to 8.
    ThermalScorer scorer;
    for (double celsius = -40; celsius <= 130; celsius += 0.01) {
        if (scorer.temperatureScore(celsius, defaults) == raw) {
            return reading(ThermalPressureLevel::nominal, SystemThermalState::nominal,
                           {TemperatureReading{"cpu", "cpu", celsius, ThermalSensorKind::cpu}});
        }
    }
    // Does not stop the test; the plain reading returned below scores 8, so the caller's own
    // comparison normally fails as well.
    ADD_FAILURE() << "no temperature scores " << raw;
    return reading(ThermalPressureLevel::nominal);
}

TEST(ThermalScorer, TemperatureCurveAtTheListedValuesAndAnchors) {
    struct Case {
        double celsius;
        int score;
    };
    // The anchors are 85 for 25, 108 for 60 and 115 for 95, with straight lines between them and 5
    // more points over the next 15 degrees. Below 85 the value is cut, so 84.99 gives 24 and
    // nothing cooler than the anchor reaches the fair level; above it values are rounded, so 96.5
    // gives 25 + 35 * 11.5 / 23 = 42.5 and then 43. Values beyond the ends stay at 0 or 100, and
    // NaN gives 0.
    const Case cases[] = {
        {42.5, 12},   {85, 25},    {96.5, 43}, {108, 60},   {111.5, 78},
        {115, 95},    {122.5, 98}, {130, 100}, {84.99, 24}, {107.99, 60},
        {114.99, 95}, {-10, 0},    {0, 0},     {200, 100},  {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        EXPECT_EQ(scorer.temperatureScore(testCase.celsius, defaults), testCase.score) << testCase.celsius;
    }
}

TEST(ThermalScorer, TemperatureCurveWithEqualOrOutOfOrderAnchors) {
    struct Case {
        ThermalTemperatureThresholds thresholds;
        double celsius;
        int score;
    };
    // The bands are tried from the hottest down, so equal anchors never lead to a division by a
    // zero width. With critical at 100, 105 degrees gives 95 + 5 * 5 / 15 = 96.67, so 97. In the
    // last row, 99 is still in the band from 85 to 120: 25 + 35 * 14 / 35 = 39.
    const Case cases[] = {
        {{85, 110, 110}, 110, 95}, // equal serious and critical: the top band wins
        {{85, 110, 110}, 109, 59}, // below both: the fair band
        {{90, 90, 115}, 90, 60},   // equal fair and serious
        {{85, 120, 100}, 105, 97}, // critical below serious: the critical band takes it
        {{85, 120, 100}, 99, 39},  // ... and the fair band runs up to critical
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        EXPECT_EQ(scorer.temperatureScore(testCase.celsius, testCase.thresholds), testCase.score) << testCase.celsius;
    }
}

TEST(ThermalScorer, PressureOutranksTheSystemState) {
    struct Case {
        ThermalPressureLevel pressure;
        SystemThermalState state;
        int score;
    };
    // The state is a fallback and not a second vote: nominal pressure gives 8 even beside a
    // critical state. Only an unavailable pressure lets the state decide, on the same scale of 8,
    // 35, 75 and 95.
    const Case cases[] = {
        {ThermalPressureLevel::nominal, SystemThermalState::critical, 8},
        {ThermalPressureLevel::moderate, SystemThermalState::nominal, 35},
        {ThermalPressureLevel::heavy, SystemThermalState::nominal, 75},
        {ThermalPressureLevel::critical, SystemThermalState::nominal, 95},
        {ThermalPressureLevel::unavailable, SystemThermalState::nominal, 8},
        {ThermalPressureLevel::unavailable, SystemThermalState::fair, 35},
        {ThermalPressureLevel::unavailable, SystemThermalState::serious, 75},
        {ThermalPressureLevel::unavailable, SystemThermalState::critical, 95},
        {ThermalPressureLevel::unavailable, SystemThermalState::unavailable, 0},
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        EXPECT_EQ(scorer.score(reading(testCase.pressure, testCase.state), std::nullopt, defaults).score(),
                  testCase.score);
    }
}

TEST(ThermalScorer, TrendAndRisingBonus) {
    struct Case {
        std::optional<int> previousScore;
        int raw;
        ThermalTrend trend;
        int score;
    };
    // d is the raw score minus the previous score; 5 or more is rising and -5 or less is cooling.
    // Rising adds 3, but only from a raw 25, otherwise 24 would become 27 and reach the fair level
    // through the bonus alone. For 90 and then 98, the sum of 101 is capped at 100.
    const Case cases[] = {
        {std::nullopt, 75, ThermalTrend::stable, 75},
        {20, 24, ThermalTrend::stable, 24},  // d = 4
        {20, 25, ThermalTrend::rising, 28},  // d = 5, bonus from 25
        {10, 20, ThermalTrend::rising, 20},  // no bonus below 25
        {19, 24, ThermalTrend::rising, 24},  // 24: still no bonus
        {70, 65, ThermalTrend::cooling, 65}, // d = -5
        {70, 66, ThermalTrend::stable, 66},  // d = -4
        {90, 98, ThermalTrend::rising, 100}, // capped
        {35, 75, ThermalTrend::rising, 78},
        {78, 75, ThermalTrend::stable, 75}, // the stored score counts, bonus included
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        // The wrapper is needed because a plain ThermalScore and std::nullopt have no common type
        // for the conditional.
        const auto previousScore =
            testCase.previousScore ? std::optional<ThermalScore>(previous(*testCase.previousScore)) : std::nullopt;
        const ThermalScore score = scorer.score(readingWithRawScore(testCase.raw), previousScore, defaults);
        EXPECT_EQ(score.trend(), testCase.trend) << testCase.raw;
        EXPECT_EQ(score.score(), testCase.score) << testCase.raw;
    }
}

TEST(ThermalScorer, LevelIntensityEffectsAndRateByScore) {
    struct Case {
        int raw;
        ThermalLevel level;
        double intensity;
        bool effects;
        double hertz;
    };
    // Levels start at 25, 60 and 90. From 60 on, the intensity is (score - 60) / 40 with a floor
    // of 0.15: 60 would give 0 and is lifted to 0.15, 66 gives exactly 0.15 and 75 gives 15 / 40 =
    // 0.375. The rate depends on the level, with serious and critical sharing 5.
    const Case cases[] = {
        {8, ThermalLevel::normal, 0, false, 0.5},    {24, ThermalLevel::normal, 0, false, 0.5},
        {25, ThermalLevel::fair, 0, false, 1},       {59, ThermalLevel::fair, 0, false, 1},
        {60, ThermalLevel::serious, 0.15, true, 5},  {66, ThermalLevel::serious, 0.15, true, 5},
        {75, ThermalLevel::serious, 0.375, true, 5}, {89, ThermalLevel::serious, 0.725, true, 5},
        {90, ThermalLevel::critical, 0.75, true, 5}, {100, ThermalLevel::critical, 1, true, 5},
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        // Without a previous score no bonus is added, so the final score equals the raw one.
        const ThermalScore score = scorer.score(readingWithRawScore(testCase.raw), std::nullopt, defaults);
        // A different score would make every other column meaningless, so the test stops here.
        ASSERT_EQ(score.score(), testCase.raw);
        EXPECT_EQ(score.level(), testCase.level) << testCase.raw;
        EXPECT_DOUBLE_EQ(score.effectIntensity(), testCase.intensity) << testCase.raw;
        EXPECT_EQ(score.shouldTriggerEffects(), testCase.effects) << testCase.raw;
        EXPECT_EQ(score.recommendedSamplingHz(), testCase.hertz) << testCase.raw;
    }
}

// Follows one unchanged reading through three histories, so every difference between the scores
// comes from the previous score.
TEST(ThermalScorer, HeavyPressureRoad) {
    ThermalScorer scorer;
    const ThermalReading heavy = reading(ThermalPressureLevel::heavy);

    const ThermalScore first = scorer.score(heavy, std::nullopt, defaults);
    EXPECT_EQ(first.score(), 75);
    EXPECT_EQ(first.level(), ThermalLevel::serious);
    EXPECT_EQ(first.trend(), ThermalTrend::stable);
    EXPECT_DOUBLE_EQ(first.effectIntensity(), 0.375);
    EXPECT_TRUE(first.shouldTriggerEffects());
    EXPECT_EQ(first.recommendedSamplingHz(), 5);
    EXPECT_EQ(first.temperatureCelsius(), std::nullopt);
    EXPECT_EQ(first.dataSource(), ThermalDataSource::official);
    EXPECT_EQ(first.pressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(first.measuredAt(), heavy.measuredAt);

    // From 35 to 75 is a rise of 40, so the bonus gives 78, and the intensity follows the raised
    // score: 18 / 40 = 0.45.
    const ThermalScore climbing = scorer.score(heavy, previous(35), defaults);
    EXPECT_EQ(climbing.trend(), ThermalTrend::rising);
    EXPECT_EQ(climbing.score(), 78);
    EXPECT_DOUBLE_EQ(climbing.effectIntensity(), 0.45);

    // The comparison is with the stored 78, so d is 75 - 78 = -3, within the stable range. The
    // bonus therefore lasts for one sample and the score settles at 75 without being called
    // cooling.
    const ThermalScore settled = scorer.score(heavy, climbing, defaults);
    EXPECT_EQ(settled.trend(), ThermalTrend::stable);
    EXPECT_EQ(settled.score(), 75);
}

TEST(ThermalScorer, HottestSensorCountsOnlyPlausibleCpuGpuAndOther) {
    struct Case {
        std::vector<TemperatureReading> temperatures;
        std::optional<double> hottest;
    };
    // Battery, storage and power sensors are skipped even when they are hottest, as with the
    // battery at 125 and the power sensor at 80. An implausible value is skipped and not clamped:
    // 131 loses to 55. With nothing left the result is empty and not 0, so the score can report
    // that no temperature took part.
    const Case cases[] = {
        {{{"GPU", "GPU", 120, ThermalSensorKind::gpu}, {"Battery", "Battery", 125, ThermalSensorKind::battery}}, 120},
        {{{"NAND", "NAND", 70, ThermalSensorKind::storage}}, std::nullopt},
        {{{"PMU", "PMU", 80, ThermalSensorKind::power}, {"x", "x", 60, ThermalSensorKind::other}}, 60},
        {{{"die", "die", 131, ThermalSensorKind::cpu}, {"die", "die", 55, ThermalSensorKind::cpu}}, 55},
        {{{"die", "die", std::nan(""), ThermalSensorKind::cpu}}, std::nullopt},
        {{}, std::nullopt},
    };
    ThermalScorer scorer;
    for (const auto& testCase : cases) {
        EXPECT_EQ(scorer.hottestSensorTemperature(testCase.temperatures), testCase.hottest);
    }
}

TEST(ThermalScorer, SensorTemperatureRaisesTheScoreAndIsReported) {
    ThermalScorer scorer;
    const ThermalScore gpuHot = scorer.score(
        reading(ThermalPressureLevel::nominal, SystemThermalState::nominal,
                {{"GPU", "GPU", 120, ThermalSensorKind::gpu}, {"Battery", "Battery", 125, ThermalSensorKind::battery}}),
        std::nullopt, defaults);
    EXPECT_EQ(gpuHot.score(), 97);
    EXPECT_EQ(gpuHot.temperatureCelsius(), 120);
    EXPECT_EQ(gpuHot.dataSource(), ThermalDataSource::mixed);

    // A counted sensor at 129 degrees would score 100. Storage does not count, so the 8 of nominal
    // pressure stands and no temperature is reported.
    const ThermalScore storageOnly = scorer.score(reading(ThermalPressureLevel::nominal, SystemThermalState::nominal,
                                                          {{"NAND", "NAND", 129, ThermalSensorKind::storage}}),
                                                  std::nullopt, defaults);
    EXPECT_EQ(storageOnly.score(), 8);
    EXPECT_EQ(storageOnly.temperatureCelsius(), std::nullopt);

    // 40 degrees gives only 25 * 40 / 85, cut to 11, against 75 for heavy pressure; the higher one
    // wins and the two are not averaged.
    const ThermalScore coolSensor = scorer.score(
        reading(ThermalPressureLevel::heavy, SystemThermalState::nominal, {{"die", "die", 40, ThermalSensorKind::cpu}}),
        std::nullopt, defaults);
    EXPECT_EQ(coolSensor.score(), 75) << "a cool sensor never lowers the pressure floor";
}

TEST(ThermalScorer, NothingKnownScoresZero) {
    ThermalScorer scorer;
    const ThermalScore score = scorer.score(reading(ThermalPressureLevel::unavailable, SystemThermalState::unavailable),
                                            std::nullopt, defaults);
    // Missing signals count as 0, below the 8 of a known nominal state, and the rate stays at 0.5,
    // so sampling goes on and can notice when a signal appears.
    EXPECT_EQ(score.score(), 0);
    EXPECT_EQ(score.level(), ThermalLevel::normal);
    EXPECT_EQ(score.recommendedSamplingHz(), 0.5);
}

} // namespace
} // namespace torrivane
