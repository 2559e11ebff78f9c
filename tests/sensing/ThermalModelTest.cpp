/*
 * Pins down the value types that the rest of the thermal code passes around: which temperatures
 * are believable, how sensor readings join a system reading, how a sensor name becomes a kind, how
 * enumerations convert to and from raw values, and what a ThermalScore does with out-of-range
 * arguments. Unusable input is filtered or clamped without an error, so callers get a usable value
 * back. Most cases are tables that list both sides of a boundary.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sensing/ThermalModel.h"

namespace torrivane {
namespace {

// The kind is passed in and not derived from the name, so tests can vary the temperature or the
// kind alone.
TemperatureReading sensor(double celsius, ThermalSensorKind kind = ThermalSensorKind::cpu) {
    return TemperatureReading{"PMU tdie1", "PMU tdie1", celsius, kind};
}

// The date is fixed so that two calls give equal readings and whole readings can be compared.
ThermalReading officialReading() {
    return ThermalReading{SystemThermalState::nominal,
                          ThermalPressureLevel::moderate,
                          {},
                          ThermalDataSource::official,
                          dateFromSecondsSince1970(1000)};
}

TEST(TemperatureReading, PlausibilityIncludesBothEndsAndRejectsNaN) {
    struct Case {
        double celsius;
        bool plausible;
    };
    // Both limits are tested with a neighbour 0.01 outside, so a change from an inclusive to an
    // exclusive comparison, or a shifted limit, shows up. NaN needs its own row because every
    // ordered comparison with it is false: a check written as "not below and not above" would
    // accept it.
    const Case cases[] = {
        {-40.0, true},
        {130.0, true},
        {-40.01, false},
        {130.01, false},
        {22.5, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(sensor(testCase.celsius).isPlausible(), testCase.plausible) << testCase.celsius;
    }
}

TEST(ThermalReading, MergingKeepsOnlyPlausibleReadingsAndMapsTheDataSource) {
    struct Case {
        ThermalDataSource source;
        ThermalDataSource merged;
    };
    // Adding sensors to an official reading makes it mixed, while a reading with nothing official
    // behind it becomes betaSensors. The other two sources already include sensors and stay as
    // they are.
    const Case cases[] = {
        {ThermalDataSource::official, ThermalDataSource::mixed},
        {ThermalDataSource::betaSensors, ThermalDataSource::betaSensors},
        {ThermalDataSource::mixed, ThermalDataSource::mixed},
        {ThermalDataSource::unavailable, ThermalDataSource::betaSensors},
    };
    for (const auto& testCase : cases) {
        ThermalReading reading = officialReading();
        reading.dataSource = testCase.source;
        reading.temperatures = {sensor(50)};
        // 200 and -41 are dropped. The reading's own 50 stays in front and the survivors follow in
        // the order given, so the result is 50, 61, 62.
        const ThermalReading merged = reading.merging({sensor(200), sensor(61), sensor(-41), sensor(62)});
        EXPECT_EQ(merged.dataSource, testCase.merged);
        // Stops the test on a wrong size, since the indexing below would otherwise run past the
        // end of the vector.
        ASSERT_EQ(merged.temperatures.size(), 3u);
        EXPECT_EQ(merged.temperatures[0].celsius, 50);
        EXPECT_EQ(merged.temperatures[1].celsius, 61);
        EXPECT_EQ(merged.temperatures[2].celsius, 62);
        EXPECT_EQ(merged.systemState, reading.systemState);
        EXPECT_EQ(merged.pressureLevel, reading.pressureLevel);
        EXPECT_EQ(merged.measuredAt, reading.measuredAt);
        EXPECT_EQ(reading.temperatures.size(), 1u) << "the receiver is unchanged";
    }
}

TEST(ThermalReading, MergingNothingPlausibleReturnsTheReadingUnchanged) {
    const ThermalReading reading = officialReading();
    EXPECT_EQ(reading.merging({}), reading);
    // Equality covers the data source too: it must stay official, not turn mixed, when every
    // offered sensor is rejected. The values are just outside each limit, plus NaN.
    EXPECT_EQ(reading.merging({sensor(-40.01), sensor(130.01), sensor(std::nan(""))}), reading);
}

TEST(ThermalSensorKind, FirstMatchingRuleOnTheLowerCasedNameDecides) {
    struct Case {
        const char* name;
        ThermalSensorKind kind;
    };
    // Names with two clues fix the order of the rules. "Battery power" is battery and not power,
    // "ssd die" is storage although a die otherwise means cpu, and "PMU tdie1" is cpu while "PMU
    // tcal" is power. Moving a rule would change these rows first. A name without a clue, the
    // empty one included, is other.
    const Case cases[] = {
        {"gas gauge battery", ThermalSensorKind::battery},
        {"Battery power", ThermalSensorKind::battery},
        {"GAS GAUGE", ThermalSensorKind::battery},
        {"NAND CH0 temp", ThermalSensorKind::storage},
        {"ssd die", ThermalSensorKind::storage},
        {"GPU core", ThermalSensorKind::gpu},
        {"PMU tdie1", ThermalSensorKind::cpu},
        {"pMu DiE", ThermalSensorKind::cpu},
        {"SOC MTR Temp", ThermalSensorKind::cpu},
        {"PMU tcal", ThermalSensorKind::power},
        {"CHARGER", ThermalSensorKind::power},
        {"ambient", ThermalSensorKind::other},
        {"", ThermalSensorKind::other},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(thermalSensorKind(testCase.name), testCase.kind) << testCase.name;
    }
}

TEST(ThermalEnumerations, RawValuesAreExactAndLevelsAreOrdered) {
    EXPECT_EQ(fromRawValue<ThermalLevel>(0), ThermalLevel::normal);
    EXPECT_EQ(fromRawValue<ThermalLevel>(3), ThermalLevel::critical);
    // Values just outside the range give an empty optional and are not clamped to the nearest
    // level.
    EXPECT_EQ(fromRawValue<ThermalLevel>(4), std::nullopt);
    EXPECT_EQ(fromRawValue<ThermalLevel>(-1), std::nullopt);
    EXPECT_EQ(toRawValue(ThermalLevel::serious), 2);
    EXPECT_TRUE(ThermalLevel::critical > ThermalLevel::serious);
    EXPECT_TRUE(ThermalLevel::serious > ThermalLevel::fair);
    EXPECT_TRUE(ThermalLevel::fair > ThermalLevel::normal);
    EXPECT_TRUE(ThermalLevel::fair >= ThermalLevel::fair);

    EXPECT_EQ(fromRawValue<ThermalDataSource>(std::string_view("betaSensors")), ThermalDataSource::betaSensors);
    // Raw strings are matched case-sensitively, unlike sensor names, which are lower-cased before
    // matching.
    EXPECT_EQ(fromRawValue<ThermalDataSource>(std::string_view("BetaSensors")), std::nullopt);
    EXPECT_EQ(fromRawValue<ThermalPressureLevel>(std::string_view("heavy")), ThermalPressureLevel::heavy);
    EXPECT_EQ(fromRawValue<SystemThermalState>(std::string_view("")), std::nullopt);
    EXPECT_EQ(toRawValue(ThermalTrend::cooling), "cooling");
    EXPECT_EQ(toRawValue(ThermalSensorKind::storage), "storage");

    const auto levels = allCases<ThermalLevel>();
    ASSERT_EQ(levels.size(), 4u);
    // The order of allCases matters as well as its size: it runs from the mildest level to the
    // hottest.
    EXPECT_EQ(levels.front(), ThermalLevel::normal);
    EXPECT_EQ(levels.back(), ThermalLevel::critical);
}

TEST(ThermalScore, ConstructionClamps) {
    struct Case {
        int score;
        double intensity;
        double hertz;
        int expectedScore;
        double expectedIntensity;
        double expectedHertz;
    };
    // The ranges are 0 to 100 for the score, 0 to 1 for the intensity and 0.2 to 5 for the rate.
    // NaN takes the lower end, so 0 and 0.2. Two plain comparisons would let NaN through, as both
    // are false, and a rate of NaN would then reach whoever computes a sampling interval.
    const Case cases[] = {
        {130, 1.4, 9, 100, 1, 5},
        {-3, -0.5, 0.05, 0, 0, 0.2},
        {50, 0.5, 1, 50, 0.5, 1},
        {50, std::nan(""), std::nan(""), 50, 0, 0.2},
    };
    for (const auto& testCase : cases) {
        const ThermalScore score(testCase.score, ThermalLevel::fair, testCase.intensity, false, testCase.hertz,
                                 std::nullopt, ThermalDataSource::official, SystemThermalState::nominal,
                                 ThermalPressureLevel::nominal, ThermalTrend::stable, Date{});
        EXPECT_EQ(score.score(), testCase.expectedScore);
        EXPECT_EQ(score.effectIntensity(), testCase.expectedIntensity);
        EXPECT_EQ(score.recommendedSamplingHz(), testCase.expectedHertz);
    }
}

TEST(ThermalScore, EqualityIncludesTheOptionalTemperature) {
    // Only the temperature varies between calls, so it alone can make two of these scores differ.
    const auto make = [](std::optional<double> temperature) {
        return ThermalScore(40, ThermalLevel::fair, 0, false, 1, temperature, ThermalDataSource::mixed,
                            SystemThermalState::nominal, ThermalPressureLevel::moderate, ThermalTrend::stable, Date{});
    };
    EXPECT_EQ(make(std::nullopt), make(std::nullopt));
    // An empty optional never equals one that holds a value, so gaining or losing the sensor
    // temperature counts as a change.
    EXPECT_NE(make(std::nullopt), make(50.0));
    EXPECT_EQ(make(50.0), make(50.0));
}

} // namespace
} // namespace torrivane
