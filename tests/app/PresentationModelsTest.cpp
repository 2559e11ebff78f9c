/*
 * Covers the values the app's screens are built from: temperature text, the thermal snapshot, the
 * onboarding step and hardware check, and the assistant's presentation. Each test builds plain
 * values and compares the results, with no event loop and no state shared between tests.
 * Temperature text is checked on its own first, then as a snapshot carries it, where a missing
 * reading turns into dashes. The wording of titles and messages is compared in full, so changing a
 * text in the app means changing it here too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/OnboardingState.h"
#include "app/TemperatureText.h"
#include "app/ThermalAssistantPresentation.h"
#include "app/ThermalSnapshot.h"

namespace torrivane {
namespace {

// The locale picks both the unit and the spacing: en_US gets Fahrenheit, en_GB Celsius, and de_DE
// Celsius with a space before the degree sign. The value is converted first and rounded
// afterwards: 46.2 becomes 115.16 and reads 115. Rounding first would give 46, then 114.8, which
// also reads 115, but 45.4 tells the two apart: 113 that way against the expected 114.
TEST(TemperatureText, WholeDegreesInTheLocalesWeatherUnit) {
    struct Case {
        std::string_view locale;
        double celsius;
        std::string expected;
    };
    // The unit letter stands in a literal of its own because C and F are hex digits: written
    // directly after \xB0 they would be read as part of that escape.
    const Case cases[] = {
        {"en_US", 46.2,
         "115\xC2\xB0"
         "F"},
        {"en_GB", 46.2,
         "46\xC2\xB0"
         "C"},
        {"de_DE", 46.2,
         "46 \xC2\xB0"
         "C"},
        {"en_GB", 45.4,
         "45\xC2\xB0"
         "C"},
        {"en_GB", 45.6,
         "46\xC2\xB0"
         "C"},
        {"en_GB", 45.5,
         "46\xC2\xB0"
         "C"}, // halves away from zero
        {"de_DE", 46.5,
         "47 \xC2\xB0"
         "C"},
        {"en_GB", -0.4,
         "0\xC2\xB0"
         "C"}, // never "-0"
        {"en_GB", -0.5,
         "-1\xC2\xB0"
         "C"},
        {"en_US", 0.0,
         "32\xC2\xB0"
         "F"},
        {"en_US", 100.0,
         "212\xC2\xB0"
         "F"},
        {"en_US", -40.0,
         "-40\xC2\xB0"
         "F"},
        {"en_US", 45.4,
         "114\xC2\xB0"
         "F"}, // 113.72
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(formatTemperatureText(testCase.celsius, testCase.locale), testCase.expected)
            << testCase.locale << " " << testCase.celsius;
    }
}

// Not a number and infinity are treated like a missing reading, so no text such as "nan" can reach
// the screen.
TEST(TemperatureText, AbsentOrNonFiniteGivesNothing) {
    EXPECT_EQ(formatTemperatureText(std::nullopt), std::nullopt);
    EXPECT_EQ(formatTemperatureText(std::nullopt, "en_US"), std::nullopt);
    EXPECT_EQ(formatTemperatureText(std::nan(""), "en_GB"), std::nullopt);
    EXPECT_EQ(formatTemperatureText(INFINITY, "en_GB"), std::nullopt);
    EXPECT_TRUE(formatTemperatureText(50.0).has_value()); // the user's locale, whatever it is
}

// The fixed values differ from those of the placeholder in every field the tests compare, for
// example 88 against 0 and 2.0 against 0.5, so a field that was not copied shows up as a failure.
ThermalScore scoreAt(ThermalLevel level, std::optional<double> celsius) {
    return ThermalScore(88, level, 0.7, true, 2.0, celsius, ThermalDataSource::mixed, SystemThermalState::critical,
                        ThermalPressureLevel::heavy, ThermalTrend::rising, Date{} + std::chrono::seconds(5));
}

TEST(ThermalSnapshot, CopiesTheScoreWithBandAndText) {
    const ThermalSnapshot snapshot(scoreAt(ThermalLevel::critical, 46.2), "en_US");
    EXPECT_EQ(snapshot.band, ThermalBand::critical);
    EXPECT_EQ(snapshot.level, ThermalLevel::critical);
    EXPECT_EQ(snapshot.score, 88);
    // Exact comparison is fine here because the same double is only passed through; storing it as
    // a float on the way would make this fail.
    EXPECT_EQ(snapshot.effectIntensity, 0.7);
    EXPECT_TRUE(snapshot.shouldTriggerEffects);
    EXPECT_EQ(snapshot.recommendedSamplingHz, 2.0);
    EXPECT_EQ(snapshot.temperatureCelsius, 46.2);
    EXPECT_EQ(snapshot.temperatureText, "115\xC2\xB0"
                                        "F");
    EXPECT_EQ(snapshot.dataSource, ThermalDataSource::mixed);
    EXPECT_EQ(snapshot.systemState, SystemThermalState::critical);
    EXPECT_EQ(snapshot.pressureLevel, ThermalPressureLevel::heavy);
    EXPECT_EQ(snapshot.trend, ThermalTrend::rising);

    // Runs over the whole enumeration, so a level added to it is checked against thermalBand
    // without a change here.
    for (const auto level : allCases<ThermalLevel>()) {
        EXPECT_EQ(ThermalSnapshot(scoreAt(level, std::nullopt)).band, thermalBand(level));
    }
}

// The formatter gives no value for a missing temperature; the snapshot puts "--" in its place, so
// its text can be shown without a check, while temperatureCelsius stays empty.
TEST(ThermalSnapshot, WithoutTemperatureReadsDashes) {
    const ThermalSnapshot snapshot(scoreAt(ThermalLevel::fair, std::nullopt));
    EXPECT_EQ(snapshot.temperatureCelsius, std::nullopt);
    EXPECT_EQ(snapshot.temperatureText, "--");
}

TEST(ThermalSnapshot, Placeholder) {
    const auto& placeholder = ThermalSnapshot::placeholder;
    EXPECT_EQ(placeholder.band, ThermalBand::normal);
    EXPECT_EQ(placeholder.level, ThermalLevel::normal);
    EXPECT_EQ(placeholder.score, 0);
    EXPECT_EQ(placeholder.effectIntensity, 0.0);
    EXPECT_FALSE(placeholder.shouldTriggerEffects);
    EXPECT_EQ(placeholder.recommendedSamplingHz, 0.5);
    EXPECT_EQ(placeholder.temperatureCelsius, std::nullopt);
    EXPECT_EQ(placeholder.temperatureText, "--");
    EXPECT_EQ(placeholder.dataSource, ThermalDataSource::unavailable);
    EXPECT_EQ(placeholder.systemState, SystemThermalState::unavailable);
    EXPECT_EQ(placeholder.pressureLevel, ThermalPressureLevel::unavailable);
    EXPECT_EQ(placeholder.trend, ThermalTrend::stable);
}

// The raw values run from 0 to 2 in the order the steps are listed. Values just outside, 3 and -1,
// give no step instead of an invalid enumerator, which matters wherever a step is read back from a
// plain number.
TEST(OnboardingModels, StepsFromRawValues) {
    EXPECT_EQ(fromRawValue<OnboardingStep>(2), OnboardingStep::legalTerms);
    EXPECT_EQ(fromRawValue<OnboardingStep>(0), OnboardingStep::welcome);
    EXPECT_EQ(fromRawValue<OnboardingStep>(3), std::nullopt);
    EXPECT_EQ(fromRawValue<OnboardingStep>(-1), std::nullopt);
    const auto steps = allCases<OnboardingStep>();
    EXPECT_EQ(std::vector(steps.begin(), steps.end()),
              (std::vector{OnboardingStep::welcome, OnboardingStep::hardwareCheck, OnboardingStep::legalTerms}));

    const OnboardingState initial;
    // A fresh state begins at the hardware check, although welcome has the lowest raw value.
    EXPECT_EQ(initial.step, OnboardingStep::hardwareCheck);
    EXPECT_EQ(initial.hardwareStatus, HardwareCheckStatus::checking());
    EXPECT_FALSE(initial.showsHardwareDetails);
    EXPECT_FALSE(initial.hasCompletedHardwareCheck);
}

// The title takes the chip generation from the chip name, so "Apple M4" gives "M4 MacBook Air
// detected" even for a model identifier with no known marketing name; only the message then falls
// back to general words. Among unsupported machines the architecture decides: x86_64 asks for
// Apple Silicon even when the identifier says MacBookAir, and arm64 asks for a MacBook Air.
TEST(OnboardingModels, HardwareCheckTexts) {
    struct Case {
        const char* name;
        HardwareCheckStatus status;
        std::string title;
        std::string message;
    };
    const Case cases[] = {
        {"supported model", HardwareCheckStatus::supported({"Mac14,15", "arm64", "Apple M2"}),
         "M2 MacBook Air detected", "MacBook Air (15-inch, M2, 2023) matches Torrivane's fanless target."},
        {"supported outside the table", HardwareCheckStatus::supported({"Mac99,1", "arm64", "Apple M4"}),
         "M4 MacBook Air detected", "This MacBook Air matches Torrivane's fanless target."},
        {"Apple silicon, not an Air", HardwareCheckStatus::unsupported({"Mac14,7", "arm64", std::nullopt}),
         "MacBook Air required", "Torrivane is built for Apple Silicon MacBook Air."},
        {"Intel Mac", HardwareCheckStatus::unsupported({"MacBookAir8,1", "x86_64", "Intel(R) Core(TM) i5-8210Y"}),
         "Apple Silicon required", "Torrivane needs an Apple Silicon MacBook Air."},
        {"Intel Core m3", HardwareCheckStatus::unsupported({"MacBook10,1", "x86_64", "Intel(R) Core(TM) m3-7Y32"}),
         "Apple Silicon required", "Torrivane needs an Apple Silicon MacBook Air."},
        {"checking", HardwareCheckStatus::checking(), "Checking this Mac...",
         "Checking model, chip and thermal support."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.status.title(), testCase.title);
        EXPECT_EQ(testCase.status.message(), testCase.message);
    }
}

// Two statuses are equal only if both the verdict and the whole profile match; a different chip
// name alone makes them differ.
TEST(OnboardingModels, StatusesCompareTheirProfiles) {
    const MacHardwareProfile air{"Mac14,2", "arm64", "Apple M2"};
    EXPECT_EQ(HardwareCheckStatus::supported(air), HardwareCheckStatus::supported(air));
    EXPECT_NE(HardwareCheckStatus::supported(air), HardwareCheckStatus::unsupported(air));
    EXPECT_NE(HardwareCheckStatus::supported(air), HardwareCheckStatus::supported({"Mac14,2", "arm64", "Apple M3"}));
    EXPECT_EQ(HardwareCheckStatus::checking().profile(), std::nullopt);

    ThermalAssistantPresentation paused{ThermalAssistantPresentation::Status::paused, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt};
    auto other = paused;
    EXPECT_EQ(paused, other);
    other.actionMessage = "Close a heavy app";
    EXPECT_NE(paused, other);
}

} // namespace
} // namespace torrivane
