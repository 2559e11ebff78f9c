/*
 * Feeds a tracker a series of scores with chosen times and checks when thermal pressure counts as
 * sustained. The tracker keeps the start of the current stretch between updates, so the order of
 * calls within a test matters: each result depends on the scores given before it. A stretch lasts
 * while the level stays at or above the configured minimum.
 */
#include <gtest/gtest.h>

#include "sensing/SustainedThermalPressureTracker.h"

namespace torrivane {
namespace {

// Only the level varies; the other values are fixed, so a changed result comes from the level or
// the time.
ThermalScore scoreAt(ThermalLevel level) {
    return ThermalScore(50, level, 0.5, false, 1, std::nullopt, ThermalDataSource::official,
                        SystemThermalState::nominal, ThermalPressureLevel::moderate, ThermalTrend::stable, Date{});
}

// Offsets count from a fixed base, and a negative offset gives a time before it.
Date at(double seconds) {
    return dateFromSecondsSince1970(1'700'000'000 + seconds);
}

class SustainedThermalPressureTrackerTest : public testing::Test {
protected:
    // The default asks for at least serious for 120 seconds. GoogleTest builds a new fixture
    // object for each test, so no stretch leaks from one to the next.
    SustainedThermalPressureTracker tracker{SustainedThermalPressureConfiguration::defaultValue};
};

TEST_F(SustainedThermalPressureTrackerTest, MovingWithinTheRangeKeepsTheStretch) {
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::serious), at(0)),
              SustainedThermalPressureSnapshot(false, 0, ThermalLevel::serious, ThermalLevel::serious));
    // Critical is above the minimum, so it continues the stretch instead of starting another one.
    EXPECT_FALSE(tracker.update(scoreAt(ThermalLevel::critical), at(60)).isSustained());
    const auto almost = tracker.update(scoreAt(ThermalLevel::serious), at(119.9));
    EXPECT_FALSE(almost.isSustained());
    // Adding 119.9 to a base of 1.7 billion rounds in a double, by roughly a ten-millionth of a
    // second, hence the tolerance.
    EXPECT_NEAR(almost.activeDuration(), 119.9, 1e-6);
    // The limit is inclusive: exactly 120 seconds is already sustained.
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::serious), at(120)),
              SustainedThermalPressureSnapshot(true, 120, ThermalLevel::serious, ThermalLevel::serious));
    EXPECT_EQ(tracker.activeStart(), at(0));
}

TEST_F(SustainedThermalPressureTrackerTest, OneCycleBelowOrWithoutScoreEndsTheStretch) {
    tracker.update(scoreAt(ThermalLevel::serious), at(0));
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::fair), at(130)),
              SustainedThermalPressureSnapshot(false, 0, ThermalLevel::fair, ThermalLevel::serious));
    EXPECT_EQ(tracker.activeStart(), std::nullopt);
    // The new stretch starts at 131, so nothing of the earlier 130 seconds is carried over.
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::serious), at(131)).activeDuration(), 0);

    EXPECT_EQ(tracker.update(std::nullopt, at(200)),
              SustainedThermalPressureSnapshot(false, 0, std::nullopt, ThermalLevel::serious));
    // A missing score ended the stretch that began at 131; otherwise this would report 269
    // seconds.
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::critical), at(400)).activeDuration(), 0);
}

TEST_F(SustainedThermalPressureTrackerTest, AnEarlierNowKeepsTheStartAndIsNotSustained) {
    tracker.update(scoreAt(ThermalLevel::serious), at(100));
    // The clock has gone back 600 seconds. The duration is held at 0 rather than becoming
    // negative, and the stored start is left alone.
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::serious), at(-500)),
              SustainedThermalPressureSnapshot(false, 0, ThermalLevel::serious, ThermalLevel::serious));
    EXPECT_EQ(tracker.activeStart(), at(100));
    // 220 is 120 seconds after the kept start of 100. Had the start moved to -500, or been
    // dropped, the result would differ in duration or not be sustained.
    EXPECT_TRUE(tracker.update(scoreAt(ThermalLevel::serious), at(220)).isSustained());
}

TEST_F(SustainedThermalPressureTrackerTest, ResetClearsTheStart) {
    tracker.update(scoreAt(ThermalLevel::critical), at(0));
    tracker.reset();
    EXPECT_EQ(tracker.activeStart(), std::nullopt);
    EXPECT_EQ(tracker.update(scoreAt(ThermalLevel::critical), at(500)).activeDuration(), 0);
}

TEST(SustainedThermalPressureTracker, ShortestMinimumIsSustainedFromOneSecond) {
    // The configuration raises 0.25 to 1 second, so 0.5 seconds is too short although it exceeds
    // the value passed in.
    SustainedThermalPressureTracker tracker(SustainedThermalPressureConfiguration(ThermalLevel::fair, 0.25));
    tracker.update(scoreAt(ThermalLevel::fair), at(0));
    EXPECT_FALSE(tracker.update(scoreAt(ThermalLevel::fair), at(0.5)).isSustained());
    EXPECT_TRUE(tracker.update(scoreAt(ThermalLevel::fair), at(1)).isSustained());
    EXPECT_FALSE(tracker.update(scoreAt(ThermalLevel::normal), at(2)).isSustained());
}

} // namespace
} // namespace torrivane
