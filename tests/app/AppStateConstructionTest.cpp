/*
 * Checks what AppState does while it is built from stored terms, preferences, machine identity and
 * history, and what each preference setter does afterwards. Inputs go into the harness before
 * start(), since construction reads them; work that construction or a setter merely queues shows
 * its effect after runDue() or drain(). Saves are counted as batches in the defaults store, which
 * separates a setter's own save from the extra changes its handler makes. apply() goes through the
 * same handlers as the setters but writes no batch.
 */
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppStateHarness.h"

namespace torrivane {
namespace {

using testing::AppStateHarness;
using ::testing::ElementsAre;

std::vector<std::string> systemLogMessages(const testing::RecordingSystemLog& log) {
    return log.texts();
}

// Accepted terms start monitoring during construction, before the event buffer receives anything.
// The start message therefore appears as the first of four system log lines but is absent from the
// three buffered events, which are the same in both cases.
TEST(AppStateConstruction, StoredTermsDecideMonitoringAndEarlyEventsReachOnlyTheSystemLog) {
    struct Case {
        bool accepted;
        bool monitoring;
        std::vector<std::string> systemLog;
    };
    const std::vector<Case> cases{
        {true,
         true,
         {"Thermal monitoring started", "Diagnostic logs enabled", "Diagnostic logs enabled", "App state initialized"}},
        {false, false, {"Diagnostic logs enabled", "Diagnostic logs enabled", "App state initialized"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.accepted);
        AppStateHarness harness;
        if (testCase.accepted) {
            harness.acceptTermsInStore();
        }
        AppState& state = harness.start();
        EXPECT_EQ(state.legalTermsAccepted(), testCase.accepted);
        EXPECT_EQ(state.isMonitoring(), testCase.monitoring);
        EXPECT_EQ(state.route(), AppRoute::settings);
        EXPECT_EQ(systemLogMessages(harness.systemLog), testCase.systemLog);
        EXPECT_THAT(harness.eventMessages(),
                    ElementsAre("Diagnostic logs enabled", "Diagnostic logs enabled", "App state initialized"));
        // The first cycle runs only once construction has returned.
        EXPECT_EQ(harness.displays->calls.load(), 0);
        // Monitoring may already be on at this point, yet the snapshot stays a placeholder until a
        // cycle has measured something.
        EXPECT_EQ(state.thermalSnapshot(), ThermalSnapshot::placeholder);

        // Runs the first cycle if there is one. Without accepted terms the same call must leave
        // the displays unread and the placeholder in place, which is why both checks compare
        // against the expected flag.
        harness.runDue();
        EXPECT_EQ(harness.displays->calls.load() > 0, testCase.monitoring);
        EXPECT_EQ(state.thermalSnapshot() != ThermalSnapshot::placeholder, testCase.monitoring);
    }
}

TEST(AppStateConstruction, ReadsTheMachineIdentityAndAppliesTheStoredPreferences) {
    AppStateHarness harness;
    // The explicit length of 19 covers 14 characters of model name, the zero byte and 4 of junk;
    // without it the string would end at the zero byte and the cut would go untested. The 0xFF
    // byte in the brand can't occur in valid UTF-8.
    harness.systemControl.values = {{"hw.model", std::string("MacBookAir10,1\0junk", 19)},
                                    {"machdep.cpu.brand_string", "Apple \xff M1"}};
    AppSettings stored = AppSettings::defaultValue;
    stored.showDockIcon = true;
    stored.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    stored.historyDurationMinutes = 90;
    // Written through a temporary store over the same defaults, before start(), so construction
    // finds them as left by an earlier run.
    AppSettingsStore(harness.defaults).save(stored);

    AppState& state = harness.start();
    // The model name ends at the embedded zero byte. In the brand, the invalid byte becomes
    // U+FFFD, encoded as EF BF BD, and the text around it is kept.
    EXPECT_EQ(state.hardwareProfile().modelIdentifier, "MacBookAir10,1");
    EXPECT_EQ(state.hardwareProfile().cpuBrand, "Apple \xEF\xBF\xBD M1");
    // Normalised values are expected both in memory and in the store, so construction may not
    // leave the two different.
    EXPECT_EQ(state.currentSettings(), stored.normalized());
    EXPECT_EQ(AppSettingsStore(harness.defaults).load(), stored.normalized());
    EXPECT_THAT(harness.windows.taskbarPolicies, ::testing::Contains(true));
    EXPECT_EQ(harness.windows.taskbarPolicies.back(), true);
}

// A missing model gets the fallback text while a missing brand stays empty. The raw lookup still
// returns nothing, so the fallback belongs to the profile and not to the lookup.
TEST(AppStateConstruction, MissingIdentityGivesUnknownModelAndNoBrand) {
    AppStateHarness harness;
    harness.systemControl.values.clear();
    AppState& state = harness.start();
    EXPECT_EQ(state.hardwareProfile().modelIdentifier, "unknown");
    EXPECT_EQ(state.hardwareProfile().cpuBrand, std::nullopt);
    EXPECT_EQ(state.sysctlString("hw.model"), std::nullopt);
}

// The terms are not accepted here, so no cycle records anything and the one sample shown can come
// only from the file.
TEST(AppStateConstruction, StoredHistoryOffDeletesTheFileAndStoredHistoryOnShowsIt) {
    for (const bool historyOn : {true, false}) {
        SCOPED_TRACE(historyOn);
        AppStateHarness harness;
        const ThermalHistorySample sample(dateFromSecondsSince1970(1'800'000'000.0 - 60), ThermalLevel::fair, 40, 10.0,
                                          std::nullopt, std::nullopt, std::nullopt, {});
        harness.historyStore->record(sample);
        // Without this check the case with history off could pass because the file had never been
        // written.
        ASSERT_TRUE(std::filesystem::exists(harness.historyFile));
        AppSettings stored = AppSettings::defaultValue;
        stored.historyEnabled = historyOn;
        AppSettingsStore(harness.defaults).save(stored);

        AppState& state = harness.start();
        // Loading and deleting the file happen in queued work, which has to finish before either
        // result can be seen.
        harness.runDue();
        EXPECT_EQ(std::filesystem::exists(harness.historyFile), historyOn);
        EXPECT_EQ(state.monitoringSnapshot().samples.size(), historyOn ? 1u : 0u);
    }
}

// One preference assignment: how many saves it makes and what else it does.
TEST(AppStateHandlers, EachAssignmentSavesOnceAndRunsItsSideEffect) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> assign;
        std::size_t saves;
        std::function<void(AppStateHarness&)> check;
    };
    // Each row sets one preference on a state that is already monitoring. The duration rows show
    // the limits of 15 and 180 minutes: 10 is raised to 15, 200 is lowered to 180, and 90 passes
    // unchanged. A correction made by a handler still counts as one save.
    const std::vector<Case> cases{
        {"sensors on restarts the loop with the sensors",
         [](AppState& s) { s.setExperimentalTemperatureSensorsEnabled(true); }, 1,
         [](AppStateHarness& h) {
             EXPECT_EQ(h.countEvents("Thermal monitoring stopped"), 1);
             // One start, not two: the start made during construction went to the system log
             // alone, so the buffer holds just the one from the restart.
             EXPECT_EQ(h.countEvents("Thermal monitoring started"), 1);
             h.runDue();
             EXPECT_GT(h.sensors->reads.load(), 0);
         }},
        {"an unchanged sensor value restarts too",
         [](AppState& s) { s.setExperimentalTemperatureSensorsEnabled(false); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.countEvents("Thermal monitoring stopped"), 1); }},
        {"menu-bar mode", [](AppState& s) { s.setMenuBarInfoMode(MenuBarInfoMode::thermalStatus); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.state->menuBarInfoMode(), MenuBarInfoMode::thermalStatus); }},
        {"dock icon sets the taskbar policy", [](AppState& s) { s.setShowDockIcon(true); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.windows.taskbarPolicies.back(), true); }},
        {"diagnostic logs off empties the buffer", [](AppState& s) { s.setDiagnosticLogsEnabled(false); }, 1,
         [](AppStateHarness& h) {
             EXPECT_TRUE(h.logService.events().empty());
             EXPECT_FALSE(h.logService.isEnabled());
         }},
        {"notifications on ask for the state", [](AppState& s) { s.setNotificationsEnabled(true); }, 1,
         [](AppStateHarness& h) {
             // The authorisation state is requested asynchronously, so it is published once the
             // queued work has run.
             h.runDue();
             EXPECT_EQ(h.state->systemNotificationState(), SystemNotificationState::authorized);
         }},
        {"minimum level", [](AppState& s) { s.setNotificationMinimumLevel(NotificationMinimumLevel::critical); }, 1,
         [](AppStateHarness&) {}},
        {"verbosity", [](AppState& s) { s.setRecommendationVerbosity(RecommendationVerbosity::detailed); }, 1,
         [](AppStateHarness&) {}},
        {"consumers off publish none at once", [](AppState& s) { s.setShowProcessOffenders(false); }, 1,
         [](AppStateHarness& h) {
             // Checked without running any queued work: the list is emptied inside the setter. The
             // recommendations are still computed from the other readings and so must not become
             // empty with it.
             EXPECT_EQ(h.state->processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
             EXPECT_NE(h.state->recommendationSnapshot(), BraskoRecommendationSnapshot::empty);
         }},
        {"context insights recompute", [](AppState& s) { s.setShowContextInsights(false); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.state->recommendationSnapshot().measuredAt, h.scheduler.now()); }},
        {"history off deletes the file", [](AppState& s) { s.setHistoryEnabled(false); }, 1,
         [](AppStateHarness& h) {
             // The setter queues the deletion of the file, and drain() waits for it to finish.
             h.drain();
             EXPECT_FALSE(std::filesystem::exists(h.historyFile));
             EXPECT_EQ(h.state->monitoringSnapshot(), ThermalMonitoringSnapshot::empty());
         }},
        {"duration 10 becomes 15", [](AppState& s) { s.setHistoryDurationMinutes(10); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.state->historyDurationMinutes(), 15); }},
        {"duration 200 becomes 180", [](AppState& s) { s.setHistoryDurationMinutes(200); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.state->historyDurationMinutes(), 180); }},
        {"duration 90 stays", [](AppState& s) { s.setHistoryDurationMinutes(90); }, 1,
         [](AppStateHarness& h) { EXPECT_EQ(h.state->historyDurationMinutes(), 90); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateHarness harness;
        harness.acceptTermsInStore();
        AppState& state = harness.start();
        harness.runDue(); // the first cycle
        // Read after start-up, so that saves made during construction don't count towards the
        // assignment.
        const std::size_t before = harness.defaults.batchCount();
        testCase.assign(state);
        EXPECT_EQ(harness.defaults.batchCount() - before, testCase.saves);
        // Loading from the store again shows that the save held the final values, after any
        // correction by the handler.
        EXPECT_EQ(AppSettingsStore(harness.defaults).load(), state.currentSettings());
        testCase.check(harness);
    }
}

// Temperature mode can't outlast the sensors. Switching them off also changes the mode, and each
// of the two properties makes its own save, hence two batches.
TEST(AppStateHandlers, SensorsOffInTemperatureModeSetTheModeToNoneAndSaveTwice) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.setExperimentalTemperatureSensorsEnabled(true);
    state.setMenuBarInfoMode(MenuBarInfoMode::temperature);
    std::vector<MenuBarInfoMode> modes;
    QObject::connect(&state, &AppModel::menuBarInfoModeChanged, [&](MenuBarInfoMode mode) { modes.push_back(mode); });
    const std::size_t before = harness.defaults.batchCount();

    state.setExperimentalTemperatureSensorsEnabled(false);
    EXPECT_EQ(harness.defaults.batchCount() - before, 2u);
    EXPECT_THAT(modes, ElementsAre(MenuBarInfoMode::none));
    const auto saves = harness.defaults.appliedBatches();
    // Goes through the batches written since the baseline. The mode has to be corrected before the
    // first of them is written; otherwise that batch would store the temperature mode together
    // with disabled sensors.
    for (std::size_t save = before; save < saves.size(); ++save) {
        for (const auto& change : saves[save]) {
            if (change.key == AppSettingsStore::DefaultsKey::menuBarInfoMode) {
                EXPECT_EQ(change.value, UserDefaultsValue{std::string("none")});
            }
        }
    }
}

TEST(AppStateHandlers, DurationOfTenBecomesFifteenWithOneSave) {
    AppStateHarness harness;
    AppState& state = harness.start();
    std::vector<int> published;
    QObject::connect(&state, &AppModel::historyDurationMinutesChanged, [&](int value) { published.push_back(value); });
    const std::size_t before = harness.defaults.batchCount();
    state.setHistoryDurationMinutes(10);
    // Observers see the raw value first and the corrected one right after it. The assignment of 10
    // is not saved separately, so the store receives 15 alone.
    EXPECT_THAT(published, ElementsAre(10, 15));
    EXPECT_EQ(harness.defaults.batchCount() - before, 1u);
    EXPECT_EQ(AppSettingsStore(harness.defaults).load().historyDurationMinutes, 15);
}

TEST(AppStateHandlers, ApplyingSettingsSavesNothingYetRunsEverySideEffect) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    harness.runDue();
    // There must be a sample to lose, or the empty snapshot expected below would prove nothing.
    ASSERT_FALSE(state.monitoringSnapshot().samples.empty());
    int recommendationPublications = 0;
    QObject::connect(&state, &AppModel::recommendationSnapshotChanged,
                     [&](const BraskoRecommendationSnapshot&) { ++recommendationPublications; });
    // Changed after start-up, so a denied state later on has to come from a new request made by
    // apply().
    harness.center.status = NotificationAuthorizationStatus::denied;

    AppSettings settings = AppSettings::defaultValue;
    // These four values differ from the defaults, and each has an effect that is checked below.
    // The sensor preference keeps its value, yet its handler still restarts the loop.
    settings.showDockIcon = true;
    settings.diagnosticLogsEnabled = false;
    settings.notificationsEnabled = true;
    settings.historyEnabled = false;
    const std::size_t before = harness.defaults.batchCount();
    const std::size_t systemLogBefore = harness.systemLog.lines().size();
    state.apply(settings);

    EXPECT_EQ(harness.defaults.batchCount(), before);
    // The flag must be down again when apply() returns, because later setters have to save as
    // usual.
    EXPECT_FALSE(state.isApplyingSettings());
    EXPECT_EQ(state.currentSettings(), settings.normalized());
    EXPECT_EQ(harness.windows.taskbarPolicies.back(), true);
    EXPECT_FALSE(harness.logService.isEnabled());
    EXPECT_GE(recommendationPublications, 1);
    EXPECT_EQ(state.monitoringSnapshot(), ThermalMonitoringSnapshot::empty());
    // The sensor handler restarted the loop (written before logging went off).
    const auto lines = harness.systemLog.texts();
    // Compares only the lines added since the baseline. Exactly these two are expected, so the
    // sensor handler has to run before logging is switched off, and nothing may be written after
    // that.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(systemLogBefore), lines.end()),
                ElementsAre("Thermal monitoring stopped", "Thermal monitoring started"));
    EXPECT_TRUE(state.isMonitoring());
    // Runs the notification request, the deletion of the history file and the first cycle of the
    // restarted loop. That cycle measures with history off, so it must not create the file again.
    harness.runDue();
    EXPECT_EQ(state.systemNotificationState(), SystemNotificationState::denied);
    EXPECT_FALSE(std::filesystem::exists(harness.historyFile));
}

// Covers the plain property, as opposed to setPaused(). Assigning the value it already has writes
// no log line and leaves the loop running; a real change stops monitoring but is not saved, as the
// unchanged batch count shows.
TEST(AppStateHandlers, AssigningThePausedFlagItsValueDecidesNothing) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    const std::size_t lines = harness.systemLog.lines().size();
    state.setIsPaused(false);
    EXPECT_EQ(harness.systemLog.lines().size(), lines);
    EXPECT_TRUE(state.isMonitoring());
    const std::size_t saves = harness.defaults.batchCount();
    state.setIsPaused(true);
    EXPECT_FALSE(state.isMonitoring());
    EXPECT_EQ(harness.defaults.batchCount(), saves);
}

} // namespace
} // namespace torrivane
