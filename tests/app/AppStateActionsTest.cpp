/*
 * Drives the calls a user can trigger on AppState (pausing, on-demand sampling, windows, previews,
 * export confirmation, updates, reset) and checks what they leave behind in events, counters,
 * windows and stored values. A test puts accepted terms or other inputs into a fresh
 * AppStateHarness, calls start() to get the state, and then acts on it. runDue() runs work that is
 * due at the current harness time, while advance() moves that time forward, so delays are stepped
 * through. Counters are compared with a value read just before the action, because start-up may
 * already have raised them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppStateHarness.h"
#include "app/ProductInfo.h"

namespace torrivane {
namespace {

using testing::AppStateHarness;

// Acceptance of the terms gates both effects of a pause: the flag and the event. The second
// setPaused(true) is logged as a user action again, giving two pause events, but the loop is
// already stopped, so the stop event stays at one.
TEST(AppStateActions, PauseAndResumeWriteTheirEventOnlyWithTheTermsAccepted) {
    {
        AppStateHarness harness;
        harness.acceptTermsInStore();
        AppState& state = harness.start();
        state.setPaused(true);
        state.setPaused(true);
        EXPECT_TRUE(state.isPaused());
        EXPECT_FALSE(state.isMonitoring());
        EXPECT_EQ(harness.countEvents("Monitoring paused by user"), 2);
        EXPECT_EQ(harness.countEvents("Thermal monitoring stopped"), 1);
        state.setPaused(false);
        EXPECT_TRUE(state.isMonitoring());
        EXPECT_EQ(harness.countEvents("Monitoring resumed by user"), 1);
    }
    {
        AppStateHarness harness;
        AppState& state = harness.start();
        // Comparing the whole event list, rather than counting the pause message, also catches an
        // unrelated event written by the refused pause.
        const auto events = harness.eventMessages();
        state.setPaused(true);
        EXPECT_FALSE(state.isPaused());
        EXPECT_EQ(harness.eventMessages(), events);
    }
}

TEST(AppStateActions, OnDemandRefreshTakesTwoSamplesWhenAllowed) {
    struct Case {
        const char* name;
        bool accepted;
        bool paused;
        bool consumers;
        int samples;
    };
    // Only the first row meets all three conditions; each other row breaks exactly one, so a zero
    // can be traced to that condition.
    for (const auto& testCase : std::vector<Case>{{"allowed", true, false, true, 2},
                                                  {"paused", true, true, true, 0},
                                                  {"consumers off", true, false, false, 0},
                                                  {"terms not accepted", false, false, true, 0}}) {
        SCOPED_TRACE(testCase.name);
        AppStateHarness harness;
        if (testCase.accepted) {
            harness.acceptTermsInStore();
        }
        AppState& state = harness.start();
        // With the terms accepted, the first cycle takes a consumer sample of its own. It has to
        // happen before the baseline is read, or it would be counted as part of the refresh.
        harness.runDue();
        state.setPaused(testCase.paused);
        state.setShowProcessOffenders(testCase.consumers);
        // Work queued by the two setters runs here, again to keep it out of the baseline.
        harness.runDue();
        const int before = harness.processes->calls.load();
        state.refreshProcessOffendersNow();
        EXPECT_EQ(harness.processes->calls.load(), before); // never inside the caller
        harness.runDue();
        // The refresh takes one sample at once and the second after a 1.5 s pause. The loop's next
        // cycle is due at 2 s, so stopping at 1.5 s keeps its sampling out of the count.
        harness.advance(1.5);
        EXPECT_EQ(harness.processes->calls.load() - before, testCase.samples);
        if (testCase.samples > 0) {
            EXPECT_EQ(state.processOffenderSnapshot().state, ProcessOffenderSnapshotState::ready);
            // The due date counts from the second sample. A ready list at the normal level is good
            // for 8 s, so a sample at 1.5 s after the start gives 9.5 s.
            EXPECT_EQ(state.nextProcessOffenderSampleDate(), addingSeconds(harness.scheduler.now(), 8));
        }
    }
}

// What allowed the refresh is checked again after its pause.
TEST(AppStateActions, OnDemandRefreshTakesNoSecondSampleAfterItsPreconditionWent) {
    struct Case {
        const char* name;
        void (*interrupt)(AppState&);
        // A restarted loop samples the consumers itself in its first cycle.
        int samplesByTheLoop;
    };
    // Each interruption lands between the two samples. Pausing and switching consumers off leave
    // nothing to sample, while the sensor setter restarts the loop, whose first cycle adds one. A
    // refresh that failed to notice the restart would make that row 2 instead of 1.
    for (const auto& testCase : std::vector<Case>{
             {"paused", [](AppState& s) { s.setPaused(true); }, 0},
             {"consumers off", [](AppState& s) { s.setShowProcessOffenders(false); }, 0},
             {"monitoring restarted", [](AppState& s) { s.setExperimentalTemperatureSensorsEnabled(true); }, 1},
         }) {
        SCOPED_TRACE(testCase.name);
        AppStateHarness harness;
        harness.acceptTermsInStore();
        AppState& state = harness.start();
        harness.runDue();
        state.refreshProcessOffendersNow();
        harness.runDue();
        const int afterFirst = harness.processes->calls.load();
        testCase.interrupt(state);
        harness.advance(1.5);
        EXPECT_EQ(harness.processes->calls.load() - afterFirst, testCase.samplesByTheLoop);
        // After a restart the loop has published a sample of its own, so an empty snapshot can be
        // expected only in the other two rows.
        if (testCase.samplesByTheLoop == 0) {
            EXPECT_EQ(state.processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
        }
    }
}

TEST(AppStateActions, OneSampleWithConsumersOffPublishesNoneEvenWhilePaused) {
    AppStateHarness harness;
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    harness.runDue();
    state.setPaused(true);
    state.setShowProcessOffenders(false);
    int publications = 0;
    // Connected after both setters, so that publications they cause are not counted.
    QObject::connect(&state, &AppModel::processOffenderSnapshotChanged, [&] { ++publications; });
    // Calls the single-sample step directly, without the checks of the on-demand refresh. No
    // runDue() follows, so the empty snapshot has to be published before detach() returns, and it
    // is published although monitoring is paused.
    detach(state.refreshProcessOffenders(std::nullopt));
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(state.processOffenderSnapshot(), ProcessOffenderSnapshot::empty);
}

// Walks the whole first-run path in order: a settings request diverted to onboarding, the timed
// hardware check, acceptance, and then the real settings window. Each stage relies on the state
// left by the one before.
TEST(AppStateActions, SettingsOpenOnboardingUntilTheTermsAreAccepted) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.showSettings();
    ASSERT_EQ(harness.windows.onboarding.size(), 1u);
    EXPECT_TRUE(harness.windows.settings.empty());
    EXPECT_EQ(harness.windows.onboarding[0]->shows, 1);
    EXPECT_EQ(state.onboardingState().hardwareStatus, HardwareCheckStatus::checking());

    // Brackets the length of the check: it is unfinished at 0.85 s and finished at 0.95 s.
    harness.advance(0.85);
    EXPECT_FALSE(state.onboardingState().hasCompletedHardwareCheck);
    harness.advance(0.1);
    EXPECT_TRUE(state.onboardingState().hasCompletedHardwareCheck);
    EXPECT_EQ(state.onboardingState().hardwareStatus.kind(), HardwareCheckStatus::Kind::supported);
    EXPECT_EQ(state.onboardingState().step, OnboardingStep::legalTerms);

    // Acceptance stores the flag, starts monitoring and lets go of the onboarding window within
    // this one call; no time has to pass.
    state.acceptLegalTerms();
    EXPECT_EQ(harness.defaults.object(AppState::legalAcceptedKey), UserDefaultsValue{true});
    EXPECT_EQ(state.route(), AppRoute::settings);
    EXPECT_TRUE(state.isMonitoring());
    EXPECT_EQ(state.onboardingWindowController(), nullptr);
    // Qt carries out deleteLater() from an event loop, and none is running here. Sending the
    // deferred deletions by hand lets the recorded pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(harness.windows.onboarding[0].isNull());

    // An open settings window is shown again rather than duplicated: two calls, one window, two
    // shows. Closing it clears the controller, so the next request creates a second window.
    state.showSettings();
    state.showSettings();
    ASSERT_EQ(harness.windows.settings.size(), 1u);
    EXPECT_EQ(harness.windows.settings[0]->shows, 2);
    harness.windows.settings[0]->close();
    EXPECT_EQ(state.settingsWindowController(), nullptr);
    state.showSettings();
    EXPECT_EQ(harness.windows.settings.size(), 2u);
}

TEST(AppStateActions, UnsupportedHardwareIsCheckedOnceAndStaysOnTheCheck) {
    AppStateHarness harness;
    // These strings replace the harness's own, with which the check ends as supported in the test
    // above.
    harness.systemControl.values = {{"hw.model", "Dell XPS 13 9310"},
                                    {"machdep.cpu.brand_string", "Intel(R) Core(TM) i7"}};
    AppState& state = harness.start();
    state.showOnboarding();
    harness.advance(1);
    EXPECT_EQ(state.onboardingState().hardwareStatus.kind(), HardwareCheckStatus::Kind::unsupported);
    EXPECT_EQ(state.onboardingState().step, OnboardingStep::hardwareCheck);
    // The finished state is kept and compared as a whole after a second showing and another
    // second. A repeated check would have put the status back to checking or changed a field;
    // instead the same window is merely shown again.
    const OnboardingState checked = state.onboardingState();
    state.showOnboarding();
    harness.advance(1);
    EXPECT_EQ(state.onboardingState(), checked);
    EXPECT_EQ(harness.windows.onboarding.size(), 1u);
    EXPECT_EQ(harness.windows.onboarding[0]->shows, 2);
}

TEST(AppStateActions, MachineDetailsFlagSurvivesTheHardwareCheck) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.showOnboarding();
    // Set while the check is still pending. The update that ends the check must carry this flag
    // over, and clearing the flag later must in turn keep the result of the check.
    state.setShowsHardwareDetails(true);
    EXPECT_TRUE(state.onboardingState().showsHardwareDetails);
    harness.advance(1);
    EXPECT_TRUE(state.onboardingState().hasCompletedHardwareCheck);
    EXPECT_TRUE(state.onboardingState().showsHardwareDetails);
    const OnboardingState checked = state.onboardingState();
    state.setShowsHardwareDetails(false);
    EXPECT_FALSE(state.onboardingState().showsHardwareDetails);
    EXPECT_EQ(state.onboardingState().hardwareStatus, checked.hardwareStatus);
    EXPECT_TRUE(state.onboardingState().hasCompletedHardwareCheck);
}

TEST(AppStateActions, WithoutAWindowFactoryNothingOpens) {
    AppStateHarness harness;
    harness.withWindows = false;
    AppState& state = harness.start();
    // Without accepted terms this takes the onboarding path, so the onboarding controller is the
    // one that has to stay null.
    state.showSettings();
    EXPECT_EQ(state.onboardingWindowController(), nullptr);
    harness.advance(1); // the hardware check still runs
    EXPECT_TRUE(state.onboardingState().hasCompletedHardwareCheck);
}

TEST(AppStateActions, ContextPreviewRunsOnlyBeforeTheTermsAreAccepted) {
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        AppStateHarness harness;
        if (accepted) {
            harness.acceptTermsInStore();
        }
        AppState& state = harness.start();
        // With the terms accepted, the first cycle reads the displays too, so it is let through
        // before the baseline is taken.
        harness.runDue();
        const int before = harness.displays->calls.load();
        state.refreshSystemContextPreview();
        harness.runDue();
        EXPECT_EQ(harness.displays->calls.load() - before, accepted ? 0 : 1);
        if (!accepted) {
            EXPECT_TRUE(state.systemContextSnapshot().displays.isAvailable());
        }
    }
}

// The second export restarts the countdown. Exports at 0 s and 2 s leave the flag set at 4 s, past
// the 2.5 s at which the first would have expired, and it clears at 4.5 s.
TEST(AppStateActions, ExportConfirmationLastsTwoAndAHalfSecondsAfterTheLastExport) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.markDiagnosticExportSucceeded();
    harness.advance(2);
    state.markDiagnosticExportSucceeded();
    harness.advance(2);
    EXPECT_TRUE(state.diagnosticExportSucceeded());
    harness.advance(0.5);
    EXPECT_FALSE(state.diagnosticExportSucceeded());

    state.markDiagnosticExportSucceeded();
    // Turning the logs off withdraws the confirmation immediately, without waiting for the
    // countdown.
    state.setDiagnosticLogsEnabled(false);
    EXPECT_FALSE(state.diagnosticExportSucceeded());
}

TEST(AppStateActions, UpdateCheckWithoutFrameworkOpensTheReleasesPage) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.checkForAppUpdates();
    ASSERT_EQ(harness.urlOpener.opened.size(), 1u);
    EXPECT_EQ(harness.urlOpener.opened[0], ProductInfo::siteURL("/releases"));
    EXPECT_EQ(harness.countEvents(DiagnosticLogMessages::updateCheckOpenedReleasesPage), 1);

    // An empty URL and one that strict parsing rejects, for its space and its bad percent escape,
    // are both dropped, so the count stays at the one page opened above.
    state.openURL(QUrl());
    state.openURL(QUrl("http://exa mple.com/%zz", QUrl::StrictMode));
    EXPECT_EQ(harness.urlOpener.opened.size(), 1u);
}

TEST(AppStateActions, ResetAppliesTheFactoryPreferencesAndSavesThemOnce) {
    AppStateHarness harness;
    AppState& state = harness.start();
    state.setShowDockIcon(true);
    state.setHistoryDurationMinutes(120);
    // Each setter above has made its own save, so the baseline follows them. The reset then
    // changes several preferences but writes them as one batch.
    const std::size_t before = harness.defaults.batchCount();
    state.resetSettingsToDefaults();
    EXPECT_EQ(harness.defaults.batchCount() - before, 1u);
    EXPECT_EQ(state.currentSettings(), AppSettings::defaultValue);
    // The last entry is what counts: the dock icon setter had added true before the reset put
    // false after it.
    EXPECT_EQ(harness.windows.taskbarPolicies.back(), false);
    EXPECT_EQ(harness.eventMessages().back(), "Settings reset to defaults");
}

} // namespace
} // namespace torrivane
