/*
 * Tests the engine that joins display state, power state and sustained thermal pressure into one
 * snapshot, and the provider that counts displays. Recording providers write to a shared log as
 * the engine calls them, which shows the order of the reads and whether two of them ran at once.
 * The engine also carries the pressure stretch from one snapshot to the next, so the tests about
 * duration depend on the sequence of calls. The display provider is tested apart, with a fake list
 * of displays.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sensing/SystemContextEngine.h"
#include "sensing/SystemDisplayContextProvider.h"

namespace torrivane {
namespace {

// Records the order of the calls and notices calls that overlap.
struct CallLog {
    std::vector<std::string> calls;
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};

    // The counter is above zero while a call is inside, so a second caller arriving then sees a
    // value other than 0 and sets the flag. The flag is never cleared, so one overlap anywhere is
    // enough to be noticed.
    void record(const char* name) {
        if (inFlight.fetch_add(1) != 0) {
            overlapped = true;
        }
        // calls is a plain vector without a lock, so this append relies on the engine letting one
        // provider call in at a time.
        calls.emplace_back(name);
        // Offers the processor to another thread while the call still counts as in flight, which
        // makes an overlap more likely to show.
        std::this_thread::yield();
        inFlight.fetch_sub(1);
    }
};

class RecordingDisplays final : public DisplayContextProviding {
public:
    explicit RecordingDisplays(CallLog& log) : log_(log) {}
    // Public so that a test can compare the snapshot with exactly what was handed out.
    DisplayContextSnapshot displays{true, 2, 1, 1};
    DisplayContextSnapshot currentDisplayContext() override {
        log_.record("displays");
        return displays;
    }

private:
    // Held by reference: the log must outlive this object.
    CallLog& log_;
};

// Writes to the same log as RecordingDisplays, so an overlap between a display read and a power
// read is caught as well.
class RecordingPower final : public PowerContextProviding {
public:
    explicit RecordingPower(CallLog& log) : log_(log) {}
    PowerContextSnapshot power{true, PowerSourceKind::acPower,       80, true, false, false,
                               30.0, BatteryTemperatureLevel::normal};
    PowerContextSnapshot currentPowerContext() override {
        log_.record("power");
        return power;
    }

private:
    CallLog& log_;
};

// The raw score and pressure values stay the same whatever the level, so the expected snapshots
// depend on the level alone.
ThermalScore scoreAt(ThermalLevel level) {
    return ThermalScore(80, level, 0.8, true, 5, std::nullopt, ThermalDataSource::official, SystemThermalState::serious,
                        ThermalPressureLevel::heavy, ThermalTrend::stable, Date{});
}

class SystemContextEngineTest : public testing::Test {
protected:
    // Members are built in the order they are declared. The log comes first because both providers
    // bind to it, and the engine last because it takes the providers.
    CallLog log;
    std::shared_ptr<RecordingDisplays> displays = std::make_shared<RecordingDisplays>(log);
    std::shared_ptr<RecordingPower> power = std::make_shared<RecordingPower>(log);
    SystemContextEngine engine{displays, power, ThermalLevel::serious, 120};
};

TEST_F(SystemContextEngineTest, ReadsDisplaysThenPowerAndStampsTheCycleTime) {
    // The half second shows that the cycle time is passed on without being cut to whole seconds.
    const Date now = dateFromSecondsSince1970(1'700'000'000.5);
    const SystemContextSnapshot snapshot = engine.snapshot(scoreAt(ThermalLevel::fair), now);
    // The exact list also proves that one snapshot reads each provider once.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"displays", "power"}));
    EXPECT_EQ(snapshot,
              (SystemContextSnapshot{
                  displays->displays, power->power,
                  SustainedThermalPressureSnapshot(false, 0, ThermalLevel::fair, ThermalLevel::serious), now}));
}

TEST_F(SystemContextEngineTest, SustainedAfterTheMinimumAndRestartedByACycleWithoutScore) {
    engine.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(0));
    EXPECT_EQ(engine.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(130)).sustainedPressure,
              SustainedThermalPressureSnapshot(true, 130, ThermalLevel::serious, ThermalLevel::serious));

    // Still the stretch that began at 0; the cycle without a score at 210 is what ends it.
    engine.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(200));
    EXPECT_EQ(engine.snapshot(std::nullopt, dateFromSecondsSince1970(210)).sustainedPressure,
              SustainedThermalPressureSnapshot(false, 0, std::nullopt, ThermalLevel::serious));
    // 330 is 120 seconds after 210 and 330 seconds after the first score, yet the duration is 0,
    // because the stretch starts anew with this score.
    EXPECT_EQ(engine.snapshot(scoreAt(ThermalLevel::critical), dateFromSecondsSince1970(330)).sustainedPressure,
              SustainedThermalPressureSnapshot(false, 0, ThermalLevel::critical, ThermalLevel::serious));
}

TEST_F(SystemContextEngineTest, GivesTheTrackerExactlyTheMinimumDurationItWasGiven) {
    // Only the configuration's own initialiser raises a minimum below 1 s.
    SystemContextEngine quick(displays, power, ThermalLevel::serious, 0.25);
    quick.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(10));
    // 0.5 seconds have passed, which is enough for 0.25 but would not be for a minimum raised to 1
    // second.
    EXPECT_EQ(quick.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(10.5)).sustainedPressure,
              SustainedThermalPressureSnapshot(true, 0.5, ThermalLevel::serious, ThermalLevel::serious));
}

TEST_F(SystemContextEngineTest, ResetForgetsTheStretch) {
    engine.snapshot(scoreAt(ThermalLevel::critical), dateFromSecondsSince1970(0));
    engine.reset();
    // Without the reset this would be a sustained stretch of 500 seconds.
    const auto after = engine.snapshot(scoreAt(ThermalLevel::critical), dateFromSecondsSince1970(500));
    EXPECT_FALSE(after.sustainedPressure.isSustained());
    EXPECT_EQ(after.sustainedPressure.activeDuration(), 0);
}

TEST_F(SystemContextEngineTest, CallsFromManyThreadsNeverOverlap) {
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([this, index] {
            for (int cycle = 0; cycle < 200; ++cycle) {
                engine.snapshot(scoreAt(ThermalLevel::serious), dateFromSecondsSince1970(cycle));
                // One thread also resets, so reset runs while the others take snapshots.
                if (index == 0) {
                    engine.reset();
                }
            }
        });
    }
    // The log may be read only after the threads have ended.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(log.overlapped);
    // 4 threads with 200 snapshots each and 2 provider reads per snapshot give 1600 entries. A
    // reset adds none.
    EXPECT_EQ(log.calls.size(), 4u * 200u * 2u);
}

class FakeDisplayList final : public DisplayList {
public:
    // Starts without a value, which stands for a list that could not be read, as opposed to an
    // empty list.
    std::optional<std::vector<ActiveDisplay>> displays;
    std::optional<std::vector<ActiveDisplay>> activeDisplays() const override { return displays; }
};

TEST(SystemDisplayContextProvider, CountsBuiltInAndExternalDisplays) {
    auto list = std::make_shared<FakeDisplayList>();
    // The provider shares the list with the test, so changing list->displays alters what its next
    // call returns.
    SystemDisplayContextProvider provider(list);
    EXPECT_EQ(provider.currentDisplayContext(), DisplayContextSnapshot::unavailable) << "unreadable";
    list->displays = std::vector<ActiveDisplay>{};
    EXPECT_EQ(provider.currentDisplayContext(), DisplayContextSnapshot::unavailable) << "no active display";
    list->displays = std::vector<ActiveDisplay>{{"card0-eDP-1", true}, {"card0-DP-2", false}};
    EXPECT_EQ(provider.currentDisplayContext(), DisplayContextSnapshot(true, 2, 1, 1));
    list->displays = std::vector<ActiveDisplay>{{"card0-DP-2", false}};
    // An external display without a built-in one is what makes a closed lid likely.
    EXPECT_TRUE(provider.currentDisplayContext().isClamshellLikely());
}

} // namespace
} // namespace torrivane
