/*
 * Checks the monitoring loop of the coordinator: how long it sleeps between cycles, what starting,
 * pausing and stopping publish and log, and what happens to a cycle that is under way when
 * monitoring stops. Most tests accept the terms, call start() and run the first cycle with
 * runDue(), then advance virtual time to reach later ones. Results are read from the coordinator's
 * published snapshots, the call counters of the fakes and the event log. The last two tests turn
 * automatic draining off to control how engine calls and a stop interleave.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppStateHarness.h"

namespace torrivane {
namespace {

using testing::AppStateHarness;
using testing::Gate;

TEST(AppStateMonitoring, PauseFollowsThePublishedSamplingRate) {
    struct Case {
        double hz;
        std::int64_t nanoseconds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The pause is one second divided by the rate, with the fraction cut off: 1e9 / 4.99 =
    // 200400801.6 becomes 200400801. Rates above 5, infinity and NaN give the shortest pause of
    // 0.2 s, while zero and negative rates give the longest, 5 s.
    const std::vector<Case> cases{
        {5, 200'000'000},    {4.99, 200'400'801}, {0.5, 2'000'000'000},    {1, 1'000'000'000}, {0, 5'000'000'000},
        {-3, 5'000'000'000}, {nan, 200'000'000},  {infinity, 200'000'000}, {12, 200'000'000},
    };
    for (const auto& testCase : cases) {
        // NaN compares unequal to everything, but here only the resulting integer is compared, so
        // that case needs no special handling.
        SCOPED_TRACE(testCase.hz);
        EXPECT_EQ(AppState::monitoringPause(testCase.hz).count(), testCase.nanoseconds);
    }
}

TEST(AppStateMonitoring, LoopSleepsByLevelBetweenCycles) {
    struct Case {
        std::uint64_t rawPressure;
        ThermalLevel level;
        double pause;
    };
    for (const auto& testCase : std::vector<Case>{{0, ThermalLevel::normal, 2},
                                                  {1, ThermalLevel::fair, 1},
                                                  {2, ThermalLevel::serious, 0.2},
                                                  {3, ThermalLevel::critical, 0.2}}) {
        SCOPED_TRACE(testCase.rawPressure);
        // A new harness per case keeps the clock, log and counters of one level from affecting the
        // next.
        AppStateHarness harness;
        harness.pressure.rawState = testCase.rawPressure;
        harness.acceptTermsInStore();
        AppState& state = harness.start();
        harness.runDue();
        EXPECT_EQ(state.thermalSnapshot().level, testCase.level);
        // The display provider is asked once per cycle, so its call count serves as a cycle
        // counter.
        const int before = harness.displays->calls.load();
        // Stops 0.01 s before the pause ends and then goes 0.01 s past it. For a pause of 0.2 s
        // that is 0.19 s without a new cycle and 0.21 s with exactly one, which pins the length
        // from both sides.
        harness.advance(testCase.pause - 0.01);
        EXPECT_EQ(harness.displays->calls.load(), before);
        harness.advance(0.02);
        EXPECT_EQ(harness.displays->calls.load(), before + 1);
    }
}

TEST(AppStateMonitoring, StartTwiceAndStopWhileStoppedWriteOneEventEach) {
    AppStateHarness harness;
    // The terms are not accepted here, so the loop is idle after start() and the test controls
    // both the start and the stop.
    AppState& state = harness.start();
    EXPECT_FALSE(state.isMonitoring());
    state.startThermalMonitoring();
    state.startThermalMonitoring();
    EXPECT_EQ(harness.countEvents("Thermal monitoring started"), 1);
    state.stopThermalMonitoring();
    EXPECT_EQ(harness.countEvents("Thermal monitoring stopped"), 1);

    // Stopped: the placeholders are published again and the engines are still reset.
    harness.runDue();
    // Samples the engine directly to give it a previous score. The second stop must clear that
    // score, which shows the engines are reset even with no loop running.
    harness.thermalEngine->sample({});
    ASSERT_TRUE(harness.thermalEngine->previousScore());
    int placeholders = 0;
    // Connected after the first stop, so only the placeholder published by the second one is
    // counted.
    QObject::connect(&state, &AppModel::thermalSnapshotChanged, [&](const ThermalSnapshot& snapshot) {
        placeholders += snapshot == ThermalSnapshot::placeholder ? 1 : 0;
    });
    state.stopThermalMonitoring();
    harness.runDue();
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(harness.countEvents("Thermal monitoring stopped"), 1);
    EXPECT_FALSE(harness.thermalEngine->previousScore());
}

TEST(AppStateMonitoring, DecisionWithTheLoopRunningChangesNothing) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    harness.runDue();
    // Comparing the complete list of messages would reveal an extra start or stop event, not just
    // a changed state.
    const auto events = harness.eventMessages();
    state.refreshMonitoringState();
    EXPECT_EQ(harness.eventMessages(), events);
    EXPECT_TRUE(state.isMonitoring());
}

TEST(AppStateMonitoring, PauseRestoresThePlaceholdersKeepsTheHistoryAndResumeLogsTheLevelAgain) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    harness.runDue();
    // The normal level sleeps for 2 s, so this runs a second cycle. The level is the same as
    // before and is therefore not logged again.
    harness.advance(2);
    EXPECT_EQ(harness.countEvents("Thermal level changed"), 1);
    const ThermalMonitoringSnapshot history = state.monitoringSnapshot();
    ASSERT_FALSE(history.samples.empty());

    state.setPaused(true);
    EXPECT_FALSE(state.isMonitoring());
    EXPECT_EQ(state.thermalSnapshot(), ThermalSnapshot::placeholder);
    EXPECT_EQ(state.systemContextSnapshot(), SystemContextSnapshot::empty);
    EXPECT_EQ(state.processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
    EXPECT_EQ(state.recommendationSnapshot(), BraskoRecommendationSnapshot::empty);
    // History survives a pause, unlike the live snapshots, which go back to their empty values.
    EXPECT_EQ(state.monitoringSnapshot(), history);
    // With both dates in the distant past, the first cycle after resuming finds its samples due at
    // once instead of waiting out an old interval.
    EXPECT_EQ(state.nextProcessOffenderSampleDate(), distantPast);
    EXPECT_EQ(state.nextThermalHistorySampleDate(), distantPast);
    EXPECT_FALSE(state.latestThermalScore());
    EXPECT_FALSE(state.lastLoggedThermalLevel());
    // Ten seconds is longer than any pause of the loop, so a cycle left running would have
    // replaced the placeholder by now.
    harness.advance(10);
    EXPECT_EQ(state.thermalSnapshot(), ThermalSnapshot::placeholder);

    state.setPaused(false);
    harness.runDue();
    EXPECT_NE(state.thermalSnapshot(), ThermalSnapshot::placeholder);
    // The pause cleared the last logged level, so the first cycle after resuming logs the level
    // even though it did not change.
    EXPECT_EQ(harness.countEvents("Thermal level changed"), 2);
    // This ignores order and tolerates other messages.
    EXPECT_THAT(harness.eventMessages(),
                ::testing::IsSupersetOf({"Monitoring paused by user", "Thermal monitoring stopped",
                                         "Monitoring resumed by user", "Thermal monitoring started"}));
}

TEST(AppStateMonitoring, LevelChangeWritesOneEventWithItsMetadata) {
    AppStateHarness harness;
    harness.pressure.rawState = 1;
    harness.acceptTermsInStore();
    harness.start();
    harness.runDue();
    // The fair level sleeps for 1 s, so each of these steps runs one more cycle at an unchanged
    // level.
    harness.advance(1);
    harness.advance(1);
    EXPECT_EQ(harness.countEvents("Thermal level changed"), 1);

    harness.pressure.rawState = 2;
    harness.advance(1);
    const auto events = harness.logService.events();
    std::vector<DiagnosticLogEvent> changes;
    for (const auto& event : events) {
        if (event.message == "Thermal level changed") {
            changes.push_back(event);
        }
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].level, DiagnosticLogLevel::info);
    // The severity follows the new level: fair is logged as info, serious as a warning.
    EXPECT_EQ(changes[1].level, DiagnosticLogLevel::warning);
    EXPECT_EQ(changes[1].category, DiagnosticLogCategory::thermal);
    EXPECT_EQ(changes[1].metadata.at("level"), "Serious");
    EXPECT_EQ(changes[1].metadata.at("dataSource"), "official");
    EXPECT_EQ(changes[1].metadata.at("pressureLevel"), "heavy");
    EXPECT_EQ(changes[1].metadata.at("systemState"), "nominal");
    // Raw state 1 was followed by 2, so the score went up between the two cycles.
    EXPECT_EQ(changes[1].metadata.at("trend"), "rising");
    EXPECT_EQ(changes[1].metadata.at("score"), std::to_string(harness.state->thermalSnapshot().score));
    // Together with the six lookups above, this proves there are no other keys.
    EXPECT_EQ(changes[1].metadata.size(), 6u);
}

// A cycle held at one engine call while monitoring stops: once the call
// returns, the cycle publishes nothing and leaves the stopped values alone.
TEST(AppStateMonitoring, CycleInFlightAtAStopChangesNothing) {
    struct Case {
        const char* name;
        // A function instead of a reference, because the harness that owns the gate is created
        // anew inside the loop.
        Gate& (*gate)(AppStateHarness&);
    };
    const std::vector<Case> cases{
        {"context", [](AppStateHarness& h) -> Gate& { return h.displays->gate; }},
        {"consumers", [](AppStateHarness& h) -> Gate& { return h.processes->gate; }},
        {"machine CPU", [](AppStateHarness& h) -> Gate& { return h.cpuTime->gate; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateHarness harness;
        harness.pressure.rawState = 3; // critical: the alert rules would fire at once
        harness.acceptTermsInStore();
        AppSettings settings = AppSettings::defaultValue;
        settings.notificationsEnabled = true;
        // Saved before start() so the coordinator loads it. With notifications disabled, the later
        // check that none were added would prove nothing.
        AppSettingsStore(harness.defaults).save(settings);
        AppState& state = harness.start();

        Gate& gate = testCase.gate(harness);
        // Closing it after start() is early enough, since the first cycle only begins in runDue().
        gate.close();
        // Draining waits for engine work, so with the gate closed runDue() would never return.
        harness.autoDrain = false;
        harness.runDue();
        // From here the cycle is known to be inside the held call, so the pause below falls in the
        // middle of it.
        gate.waitForArrivals(1);
        state.setPaused(true);
        // The gate opens before draining is turned on again, which lets the held call return and
        // its late result reach the stopped coordinator.
        gate.open();
        harness.autoDrain = true;
        harness.drain();
        // Gives any leftover sleep time to end, so a loop that survived the stop would show up in
        // the checks below.
        harness.advance(10);

        EXPECT_EQ(state.thermalSnapshot(), ThermalSnapshot::placeholder);
        EXPECT_EQ(state.systemContextSnapshot(), SystemContextSnapshot::empty);
        EXPECT_EQ(state.processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
        EXPECT_EQ(state.recommendationSnapshot(), BraskoRecommendationSnapshot::empty);
        EXPECT_TRUE(state.monitoringSnapshot().samples.empty());
        EXPECT_FALSE(std::filesystem::exists(harness.historyFile));
        EXPECT_EQ(state.nextProcessOffenderSampleDate(), distantPast);
        EXPECT_EQ(state.nextThermalHistorySampleDate(), distantPast);
        EXPECT_FALSE(state.latestThermalScore());
        EXPECT_FALSE(state.lastLoggedThermalLevel());
        // The raw state was critical, so a cycle that went on after the stop would have set this
        // flag and could have sent a notification.
        EXPECT_FALSE(state.thermalAlertRuleEngine().wasCritical());
        EXPECT_TRUE(harness.center.added.empty());
        EXPECT_EQ(harness.countEvents("Thermal level changed"), 0);
    }
}

// With consumers off the cycle reaches the machine CPU monitor third, while a
// reset chained after the others would reach it fourth and forget the reading.
TEST(AppStateMonitoring, ResetsOfAStopRunBeforeTheNextLoopsFirstCalls) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    state.setShowProcessOffenders(false);
    harness.runDue();

    // No draining between the stop and the new start, so the resets and the first calls of the
    // next loop are queued together and their order is what decides the outcome.
    harness.autoDrain = false;
    state.setExperimentalTemperatureSensorsEnabled(false); // stop, then start at once
    harness.runDue();
    harness.autoDrain = true;
    harness.drain();
    // Makes sure the new loop has completed a cycle, otherwise the CPU monitor might hold no
    // reading for a reason unrelated to the order of the resets.
    ASSERT_NE(state.thermalSnapshot(), ThermalSnapshot::placeholder);
    // Usage needs two readings, so this sample one second later has a value only if the monitor
    // still remembers the one from the new loop's cycle. A reset that ran after that cycle would
    // leave it empty.
    EXPECT_TRUE(harness.cpuMonitor->sample(harness.scheduler.now() + std::chrono::duration<double>(1)));
}

} // namespace
} // namespace torrivane
