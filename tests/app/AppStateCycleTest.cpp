/*
 * Follows the monitoring loop through its cycles: when consumers are sampled, when history is
 * recorded, which alerts go out, and what happens when a preference changes while work is under
 * way. startMonitoring() stores the terms and settings, starts the state and runs the cycle at 0
 * s; advance() then brings on the later ones, 2 s apart at the normal level. The last tests hold
 * back a cycle, a notification answer or the history load, change a preference in between, and
 * check that the late result doesn't undo the change.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppStateHarness.h"

namespace torrivane {
namespace {

using testing::AppStateHarness;

// The terms and settings must be stored before start(), because construction reads them. On return
// the first cycle has finished, so callers begin with one set of readings. The returned state
// belongs to the harness and must not be used after it.
AppState& startMonitoring(AppStateHarness& harness, AppSettings settings = AppSettings::defaultValue) {
    harness.acceptTermsInStore();
    AppSettingsStore(harness.defaults).save(settings);
    AppState& state = harness.start();
    harness.runDue();
    return state;
}

// While the list is still collecting, the level makes no difference: the interval is 1.5 s even at
// critical. Once it is ready, the interval shrinks from 8 s to 6 s and then 3 s as the level
// rises.
TEST(AppStateCycle, ConsumerSampleIntervalFollowsTheStateAndTheLevel) {
    using State = ProcessOffenderSnapshotState;
    struct Case {
        State state;
        ThermalLevel level;
        double interval;
    };
    for (const auto& testCase : std::vector<Case>{{State::collecting, ThermalLevel::critical, 1.5},
                                                  {State::collecting, ThermalLevel::normal, 1.5},
                                                  {State::ready, ThermalLevel::normal, 8},
                                                  {State::ready, ThermalLevel::fair, 6},
                                                  {State::ready, ThermalLevel::serious, 3},
                                                  {State::ready, ThermalLevel::critical, 3},
                                                  {State::unavailable, ThermalLevel::normal, 8}}) {
        EXPECT_EQ(AppState::processOffenderSampleInterval(testCase.state, testCase.level), testCase.interval);
    }
}

TEST(AppStateCycle, ConsumersAreSampledWhenDueAlsoWhenNowEqualsTheDueDate) {
    AppStateHarness harness;
    AppState& state = startMonitoring(harness);
    const Date start = harness.scheduler.now();
    EXPECT_EQ(harness.processes->calls.load(), 1);
    EXPECT_EQ(state.processOffenderSnapshot().state, ProcessOffenderSnapshotState::collecting);
    EXPECT_EQ(state.nextProcessOffenderSampleDate(), addingSeconds(start, 1.5));

    harness.advance(2); // due since 1.5 s: the second sample is ready
    EXPECT_EQ(harness.processes->calls.load(), 2);
    EXPECT_EQ(state.processOffenderSnapshot().state, ProcessOffenderSnapshotState::ready);
    // The due date counts from the time of the sample, not from the earlier due date: sampled at 2
    // s plus 8 s gives 10 s, not 9.5 s.
    EXPECT_EQ(state.nextProcessOffenderSampleDate(), addingSeconds(start, 10));
    ASSERT_FALSE(state.processOffenderSnapshot().offenders.empty());
    EXPECT_EQ(state.topOffenderLabel(), "builder");

    harness.advance(6); // cycles at 4, 6 and 8 s
    EXPECT_EQ(harness.processes->calls.load(), 2);
    harness.advance(2); // the cycle at 10 s is exactly on the due date
    EXPECT_EQ(harness.processes->calls.load(), 3);
}

TEST(AppStateCycle, WithConsumersOffEveryCyclePublishesNoneAndRecordsNone) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    state.setShowProcessOffenders(false);
    int emptyPublications = 0;
    // Connected after the setter, whose own publication is thereby left out. The three that are
    // counted belong to the cycles at 0, 2 and 4 s, although the value stays the same.
    QObject::connect(&state, &AppModel::processOffenderSnapshotChanged, [&](const ProcessOffenderSnapshot& value) {
        emptyPublications += value == ProcessOffenderSnapshot::empty ? 1 : 0;
    });
    harness.runDue();
    harness.advance(2);
    harness.advance(2);
    EXPECT_EQ(emptyPublications, 3);
    EXPECT_EQ(harness.processes->calls.load(), 0);
    EXPECT_EQ(state.topOffenderLabel(), std::nullopt);
    // History goes on being recorded without consumers; the samples just carry no label and no
    // indexing flag.
    ASSERT_FALSE(state.monitoringSnapshot().samples.empty());
    const ThermalHistorySample& sample = state.monitoringSnapshot().samples.back();
    EXPECT_EQ(sample.topOffenderLabel, std::nullopt);
    EXPECT_FALSE(sample.contextFlags.isIndexingOrSetupLikely);

    state.setShowProcessOffenders(true);
    // A due date in the distant past makes the next cycle sample at once, with no wait left over
    // from before the switch-off.
    EXPECT_EQ(state.nextProcessOffenderSampleDate(), distantPast);
    harness.advance(2);
    EXPECT_EQ(harness.processes->calls.load(), 1);
}

TEST(AppStateCycle, HistorySamplesCarryTheCyclesContext) {
    AppStateHarness harness;
    // Set before the start, so that the first cycle already reads this display arrangement.
    harness.displays->set(DisplayContextSnapshot(true, 1, 0, 1));
    AppState& state = startMonitoring(harness);
    // The cycle at 2 s makes the consumer list ready, and the one at 6 s is the first to record
    // again after 0 s.
    harness.advance(6); // the second record, with a CPU share and a ready consumer list
    ASSERT_EQ(state.monitoringSnapshot().samples.size(), 2u);
    const ThermalHistorySample& sample = state.monitoringSnapshot().samples.back();
    EXPECT_EQ(sample.measuredAt, harness.scheduler.now());
    EXPECT_EQ(sample.level, ThermalLevel::normal);
    EXPECT_TRUE(sample.globalCPUPercent);
    EXPECT_EQ(sample.topOffenderLabel, "builder");
    EXPECT_TRUE(sample.contextFlags.hasExternalDisplay);
    EXPECT_TRUE(sample.contextFlags.isProbableClamshell);
    EXPECT_TRUE(sample.contextFlags.isExternalPowerConnected);
    EXPECT_FALSE(sample.contextFlags.isLowPowerModeEnabled);
    EXPECT_FALSE(sample.contextFlags.isSustainedPressure);
    // These two values are what later cycles compare with to decide whether a change calls for an
    // immediate record.
    EXPECT_EQ(state.lastRecordedHistoryLevel(), ThermalLevel::normal);
    EXPECT_EQ(state.lastRecordedSustainedPressure(), false);
}

TEST(AppStateCycle, HistoryRecordsEveryFiveSecondsOrAtOnceOnAChange) {
    AppStateHarness harness;
    AppState& state = startMonitoring(harness);
    const Date start = harness.scheduler.now();
    // Gives the recording times as seconds since the first cycle, so the expectations can be read
    // against the 2 s rhythm.
    auto recordedOffsets = [&] {
        std::vector<double> offsets;
        for (const auto& sample : state.monitoringSnapshot().samples) {
            offsets.push_back(secondsSince1970(sample.measuredAt) - secondsSince1970(start));
        }
        return offsets;
    };
    harness.advance(8); // cycles every 2 s: the one at 6 s is the first past the due date
    EXPECT_THAT(recordedOffsets(), ::testing::ElementsAre(0, 6));

    harness.pressure.rawState = 1; // fair: a change records in the next cycle
    // The last record was at 6 s, so the next regular one would be due from 11 s. The record at 10
    // s exists only because the level changed.
    harness.advance(2);
    EXPECT_THAT(recordedOffsets(), ::testing::ElementsAre(0, 6, 10));

    state.resetThermalHistory();
    // The regular interval after 10 s would run until 15 s. The record at 11 s shows that the
    // reset also forgets when the last record was made and which level it had.
    harness.advance(1); // the level is unchanged, yet nothing has been recorded since the reset
    EXPECT_THAT(recordedOffsets(), ::testing::ElementsAre(11));
}

TEST(AppStateCycle, AlertIsPostedItsStatePublishedAndTheDeliveryLoggedOnlyWhenAuthorised) {
    struct Case {
        NotificationAuthorizationStatus status;
        SystemNotificationState published;
        int deliveredEvents;
    };
    for (const auto& testCase :
         std::vector<Case>{{NotificationAuthorizationStatus::authorized, SystemNotificationState::authorized, 1},
                           {NotificationAuthorizationStatus::denied, SystemNotificationState::denied, 0}}) {
        AppStateHarness harness;
        // Set before the first cycle, so the critical alert arises within startMonitoring() and no
        // further time has to pass.
        harness.pressure.rawState = 3;
        harness.center.status = testCase.status;
        AppSettings settings = AppSettings::defaultValue;
        settings.notificationsEnabled = true;
        AppState& state = startMonitoring(harness, settings);
        // Without permission nothing reaches the notification centre and no delivery is logged,
        // but the denied state is still published.
        EXPECT_EQ(harness.center.added.size(), testCase.deliveredEvents == 1 ? 1u : 0u);
        EXPECT_EQ(state.systemNotificationState(), testCase.published);
        EXPECT_EQ(harness.countEvents("Thermal notification delivered"), testCase.deliveredEvents);
        // The metadata check applies to the authorised row, since the denied row has no delivery
        // event. at() throws if the kind is missing, so a missing key fails the test too.
        for (const auto& event : harness.logService.events()) {
            if (event.message == "Thermal notification delivered") {
                EXPECT_EQ(event.metadata.at("kind"), "critical");
            }
        }
    }
}

// The rule engine takes in each level even with notifications off. It remembers that the level was
// critical while nothing is posted.
TEST(AppStateCycle, AlertRulesFollowTheCyclesWhileNotificationsAreOff) {
    AppStateHarness harness;
    harness.pressure.rawState = 3;
    AppState& state = startMonitoring(harness);
    EXPECT_TRUE(state.thermalAlertRuleEngine().wasCritical());
    EXPECT_TRUE(harness.center.added.empty());
    EXPECT_EQ(state.systemNotificationState(), SystemNotificationState::disabled);
}

TEST(AppStateCycle, RecommendationsBeforeTheFirstCycleAreEmpty) {
    AppStateHarness harness;
    AppState& state = harness.start();
    // The terms are not accepted, so no cycle has supplied readings. The direct call must return
    // the empty snapshot and leave the engine's pending count at 0, so it doesn't count as an
    // observation.
    state.refreshRecommendations(harness.scheduler.now());
    EXPECT_EQ(state.recommendationSnapshot(), BraskoRecommendationSnapshot::empty);
    EXPECT_EQ(state.recommendationEngine().pendingPrimaryCount(), 0);
}

TEST(AppStateCycle, ConsumerConfigurationIsTheCoordinatorsOwn) {
    AppStateHarness harness;
    AppState& state = harness.start();
    const ProcessOffenderConfiguration configuration = state.makeProcessOffenderConfiguration("app:example");
    EXPECT_GE(configuration.processorCount(), 1);
    // The app leaves its own process out of the consumer list.
    EXPECT_EQ(configuration.excludedProcessIdentifier(), static_cast<std::int32_t>(::getpid()));
    // A threshold of zero and the largest int as the maximum mean that the list is neither
    // filtered by CPU share nor cut to a length at this stage. Only the children and the history
    // entries have small limits, 12 and 48.
    EXPECT_EQ(configuration.minimumVisibleCPUPercent(), 0.0);
    EXPECT_EQ(configuration.preferredMinimumOffenderCount(), 1);
    EXPECT_EQ(configuration.maximumOffenderCount(), std::numeric_limits<int>::max());
    EXPECT_EQ(configuration.maximumChildCount(), 12);
    EXPECT_EQ(configuration.maximumHistoryCount(), 48);
    EXPECT_EQ(configuration.indexingCPUThresholdPercent(), 1.0);
    EXPECT_EQ(configuration.pinnedOffenderID(), "app:example");
}

// An answer that arrives after a later request was published must not replace it.
TEST(AppStateCycle, LatestNotificationStateRequestWins) {
    AppStateHarness harness;
    AppState& state = harness.start();
    harness.runDue();
    // The delay is set after start-up, so it holds back just the request made by the next setter.
    harness.center.answerDelay = seconds(1);
    state.setNotificationsEnabled(true);
    harness.runDue(); // waits for the centre
    // The second request needs no answer from the centre and is published while the first is still
    // waiting.
    state.setNotificationsEnabled(false);
    harness.runDue();
    EXPECT_EQ(state.systemNotificationState(), SystemNotificationState::disabled);
    // The delayed answer, due after 1 s, arrives within these 2 s. It would report authorised, so
    // the state stays disabled only if an outdated answer is dropped.
    harness.advance(2);
    EXPECT_EQ(state.systemNotificationState(), SystemNotificationState::disabled);
}

// A cycle that awaited while the preference was turned off leaves it off.
TEST(AppStateCycle, CycleHeldAcrossTurningHistoryOrConsumersOffKeepsThemOff) {
    struct Case {
        const char* name;
        testing::Gate& (*gate)(AppStateHarness&);
        void (*turnOff)(AppState&);
        void (*check)(AppStateHarness&);
    };
    // Each row picks the gate at which the cycle is stopped. History is switched off while the CPU
    // time is being read, before the cycle has recorded; consumers are switched off in the middle
    // of their own sampling.
    const std::vector<Case> cases{
        {"history", [](AppStateHarness& h) -> testing::Gate& { return h.cpuTime->gate; },
         [](AppState& s) { s.setHistoryEnabled(false); },
         [](AppStateHarness& h) {
             EXPECT_FALSE(std::filesystem::exists(h.historyFile));
             EXPECT_EQ(h.state->monitoringSnapshot(), ThermalMonitoringSnapshot::empty());
         }},
        {"consumers", [](AppStateHarness& h) -> testing::Gate& { return h.processes->gate; },
         [](AppState& s) { s.setShowProcessOffenders(false); },
         [](AppStateHarness& h) {
             EXPECT_EQ(h.state->processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
             EXPECT_EQ(h.state->topOffenderLabel(), std::nullopt);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateHarness harness;
        harness.acceptTermsInStore();
        AppState& state = harness.start();
        // With automatic draining on, runDue() would wait for work that the closed gate is holding
        // back.
        harness.autoDrain = false;
        testing::Gate& gate = testCase.gate(harness);
        gate.close();
        harness.runDue();
        // Waits until the cycle has really reached the gate. Without this the preference could be
        // turned off before the cycle started, and the overlap would go untested.
        gate.waitForArrivals(1);
        testCase.turnOff(state);
        // Once released, the cycle carries on with a preference that has changed since it began.
        // It has to look at the preference again before it records or publishes.
        gate.open();
        harness.autoDrain = true;
        harness.drain();
        testCase.check(harness);
    }
}

// The first record is kept in memory when the file cannot be written; the
// start-up load, which finds no file, must not hide it.
TEST(AppStateCycle, StartUpLoadDoesNotReplaceARecordAlreadyShown) {
    AppStateHarness harness;
    // A plain file stands where the store needs a folder, so the history file below it can't be
    // created and the record stays in memory.
    harness.folder.write("blocked", "a file where the history folder should be");
    harness.historyStore =
        std::make_shared<ThermalHistoryStore>(harness.folder.path() / "blocked" / "thermal-history.plist");
    AppState& state = startMonitoring(harness);
    // Gives the start-up load another chance to finish. It comes back with nothing, and the one
    // sample already shown must remain.
    harness.runDue();
    EXPECT_EQ(state.monitoringSnapshot().samples.size(), 1u);
}

// Turning history off before the start-up load returns keeps the history empty.
TEST(AppStateCycle, StartUpLoadAfterHistoryWentOffShowsNothing) {
    AppStateHarness harness;
    harness.historyStore->record(ThermalHistorySample(dateFromSecondsSince1970(1'800'000'000.0 - 30),
                                                      ThermalLevel::fair, 40, 10.0, std::nullopt, std::nullopt,
                                                      std::nullopt, {}));
    // The terms are not accepted, so no cycle adds samples and the stored one is all that the load
    // could show.
    AppState& state = harness.start();
    harness.autoDrain = false;
    harness.runDue(); // the load is queued on the store
    // The load is under way and may return the stored sample, so its result has to be discarded
    // when it arrives after this change.
    state.setHistoryEnabled(false);
    harness.autoDrain = true;
    harness.drain();
    EXPECT_EQ(state.monitoringSnapshot(), ThermalMonitoringSnapshot::empty());
}

} // namespace
} // namespace torrivane
