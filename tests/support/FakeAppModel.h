/*
 * Keeps published state in public fields and user requests in a text log, so a view test can feed
 * one side and check the other. Views read through the const getters. A test changes what they see
 * either by writing a field, which is silent, or through a publish method, which stores and then
 * emits. Calls made by a view travel the other way and become strings in call order. Apart from
 * the preference setters and setShowsHardwareDetails, a logged action leaves the state as it was,
 * so a test that needs its outcome has to publish it.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/AppModel.h"

namespace torrivane::testing {

// A coordinator stand-in for view tests: published values are set with
// `publish…` (which emits the change signal as the coordinator does), and every
// action and preference setter is recorded in `calls` in order, e.g.
// "setPaused(true)", "setShowProcessOffenders(false)", "openURL(https://…)".
// Preference setters store the value and emit, like the coordinator's handlers.
class FakeAppModel : public AppModel {
public:
    using AppModel::AppModel;

    // State the views read.
    bool legalTermsAccepted_ = false;
    OnboardingState onboardingState_;
    // A fixed profile keeps results independent of the machine that runs the tests. Its last
    // member has no value until a test supplies a profile that has one.
    MacHardwareProfile hardwareProfile_{"unknown", "x86_64", std::nullopt};
    ThermalSnapshot thermalSnapshot_ = ThermalSnapshot::placeholder;
    SystemContextSnapshot systemContextSnapshot_ = SystemContextSnapshot::empty;
    ProcessOffenderSnapshot processOffenderSnapshot_ = ProcessOffenderSnapshot::empty;
    BraskoRecommendationSnapshot recommendationSnapshot_ = BraskoRecommendationSnapshot::empty;
    ThermalMonitoringSnapshot monitoringSnapshot_ = ThermalMonitoringSnapshot::empty();
    SystemNotificationState systemNotificationState_ = SystemNotificationState::disabled;
    bool isPaused_ = false;
    bool launchAtLoginEnabled_ = false;
    std::string launchAtLoginStatusDescription_ = "Off";
    std::optional<std::string> launchAtLoginFeedback_;
    bool diagnosticExportSucceeded_ = false;
    // Backs all the preference getters and setters below. It has no publish method: writing it
    // directly emits nothing, while a setter emits and also adds an entry to `calls`.
    AppSettings settings_ = AppSettings::defaultValue;
    // What `quitOffenderApp` answers.
    bool quitAccepted = true;

    // Nothing here clears the log, so a test that checks a single interaction should empty it
    // first or compare only the last entries. Getters and publish methods add nothing to it.
    std::vector<std::string> calls;

    bool legalTermsAccepted() const override { return legalTermsAccepted_; }
    // Gives a reference to the field itself, so a caller that holds on to it sees the contents
    // change at the next publish. Take a copy to compare before and after.
    const OnboardingState& onboardingState() const override { return onboardingState_; }
    const MacHardwareProfile& hardwareProfile() const override { return hardwareProfile_; }
    const ThermalSnapshot& thermalSnapshot() const override { return thermalSnapshot_; }
    const SystemContextSnapshot& systemContextSnapshot() const override { return systemContextSnapshot_; }
    const ProcessOffenderSnapshot& processOffenderSnapshot() const override { return processOffenderSnapshot_; }
    const BraskoRecommendationSnapshot& recommendationSnapshot() const override { return recommendationSnapshot_; }
    const ThermalMonitoringSnapshot& monitoringSnapshot() const override { return monitoringSnapshot_; }
    SystemNotificationState systemNotificationState() const override { return systemNotificationState_; }
    bool isPaused() const override { return isPaused_; }
    bool launchAtLoginEnabled() const override { return launchAtLoginEnabled_; }
    const std::string& launchAtLoginStatusDescription() const override { return launchAtLoginStatusDescription_; }
    const std::optional<std::string>& launchAtLoginFeedback() const override { return launchAtLoginFeedback_; }
    bool diagnosticExportSucceeded() const override { return diagnosticExportSucceeded_; }

    // The assignment is the signal's argument, so it is complete before any slot runs, and a slot
    // that calls the getter reads the new value. Nothing compares old and new: publishing true
    // twice emits twice.
    void publishLegalTermsAccepted(bool value) { emit legalTermsAcceptedChanged(legalTermsAccepted_ = value); }
    // The signal carries the field, not the parameter, which has been moved from by then. Keep the
    // move and the emit in one expression or in this order.
    void publishOnboardingState(OnboardingState value) { emit onboardingStateChanged(onboardingState_ = std::move(value)); }
    void publishHardwareProfile(MacHardwareProfile value) { emit hardwareProfileChanged(hardwareProfile_ = std::move(value)); }
    void publishThermalSnapshot(ThermalSnapshot value) { emit thermalSnapshotChanged(thermalSnapshot_ = std::move(value)); }
    void publishSystemContextSnapshot(SystemContextSnapshot value) {
        emit systemContextSnapshotChanged(systemContextSnapshot_ = std::move(value));
    }
    void publishProcessOffenderSnapshot(ProcessOffenderSnapshot value) {
        emit processOffenderSnapshotChanged(processOffenderSnapshot_ = std::move(value));
    }
    void publishRecommendationSnapshot(BraskoRecommendationSnapshot value) {
        emit recommendationSnapshotChanged(recommendationSnapshot_ = std::move(value));
    }
    void publishMonitoringSnapshot(ThermalMonitoringSnapshot value) {
        emit monitoringSnapshotChanged(monitoringSnapshot_ = std::move(value));
    }
    void publishSystemNotificationState(SystemNotificationState value) {
        emit systemNotificationStateChanged(systemNotificationState_ = value);
    }
    // This, or a direct write to the field, is what changes the paused state. On a fresh object
    // setPaused(true) adds a log entry, yet isPaused() stays false until the test publishes true.
    void publishIsPaused(bool value) { emit isPausedChanged(isPaused_ = value); }
    void publishLaunchAtLoginEnabled(bool value) { emit launchAtLoginEnabledChanged(launchAtLoginEnabled_ = value); }
    void publishLaunchAtLoginStatusDescription(std::string value) {
        emit launchAtLoginStatusDescriptionChanged(launchAtLoginStatusDescription_ = std::move(value));
    }
    // An empty optional is a value like the others: it clears the feedback and still emits.
    void publishLaunchAtLoginFeedback(std::optional<std::string> value) {
        emit launchAtLoginFeedbackChanged(launchAtLoginFeedback_ = std::move(value));
    }
    void publishDiagnosticExportSucceeded(bool value) {
        emit diagnosticExportSucceededChanged(diagnosticExportSucceeded_ = value);
    }

    // Preferences: reading is silent, setting is a recorded user action.
    bool experimentalTemperatureSensorsEnabled() const override { return settings_.experimentalTemperatureSensorsEnabled; }
    void setExperimentalTemperatureSensorsEnabled(bool value) override {
        // Logged before the emit, so if a slot reacts by calling another action, that entry lands
        // after this one and the log keeps cause before effect. The setters below follow the same
        // order.
        record("setExperimentalTemperatureSensorsEnabled", value);
        emit experimentalTemperatureSensorsEnabledChanged(settings_.experimentalTemperatureSensorsEnabled = value);
    }
    MenuBarInfoMode menuBarInfoMode() const override { return settings_.menuBarInfoMode; }
    void setMenuBarInfoMode(MenuBarInfoMode value) override {
        // Enum settings are logged by their raw value rather than a number, so an expected entry
        // in a test must use the text that toRawValue gives.
        calls.push_back("setMenuBarInfoMode(" + std::string(toRawValue(value)) + ")");
        emit menuBarInfoModeChanged(settings_.menuBarInfoMode = value);
    }
    bool showDockIcon() const override { return settings_.showDockIcon; }
    void setShowDockIcon(bool value) override {
        record("setShowDockIcon", value);
        emit showDockIconChanged(settings_.showDockIcon = value);
    }
    bool diagnosticLogsEnabled() const override { return settings_.diagnosticLogsEnabled; }
    void setDiagnosticLogsEnabled(bool value) override {
        record("setDiagnosticLogsEnabled", value);
        emit diagnosticLogsEnabledChanged(settings_.diagnosticLogsEnabled = value);
    }
    bool notificationsEnabled() const override { return settings_.notificationsEnabled; }
    void setNotificationsEnabled(bool value) override {
        record("setNotificationsEnabled", value);
        emit notificationsEnabledChanged(settings_.notificationsEnabled = value);
    }
    NotificationMinimumLevel notificationMinimumLevel() const override { return settings_.notificationMinimumLevel; }
    void setNotificationMinimumLevel(NotificationMinimumLevel value) override {
        calls.push_back("setNotificationMinimumLevel(" + std::string(toRawValue(value)) + ")");
        emit notificationMinimumLevelChanged(settings_.notificationMinimumLevel = value);
    }
    RecommendationVerbosity recommendationVerbosity() const override { return settings_.recommendationVerbosity; }
    void setRecommendationVerbosity(RecommendationVerbosity value) override {
        calls.push_back("setRecommendationVerbosity(" + std::string(toRawValue(value)) + ")");
        emit recommendationVerbosityChanged(settings_.recommendationVerbosity = value);
    }
    bool showProcessOffenders() const override { return settings_.showProcessOffenders; }
    void setShowProcessOffenders(bool value) override {
        record("setShowProcessOffenders", value);
        emit showProcessOffendersChanged(settings_.showProcessOffenders = value);
    }
    bool showContextInsights() const override { return settings_.showContextInsights; }
    void setShowContextInsights(bool value) override {
        record("setShowContextInsights", value);
        emit showContextInsightsChanged(settings_.showContextInsights = value);
    }
    bool historyEnabled() const override { return settings_.historyEnabled; }
    void setHistoryEnabled(bool value) override {
        record("setHistoryEnabled", value);
        emit historyEnabledChanged(settings_.historyEnabled = value);
    }
    int historyDurationMinutes() const override { return settings_.historyDurationMinutes; }
    void setHistoryDurationMinutes(int value) override {
        // The number is neither clamped nor checked. A call with -5 logs
        // "setHistoryDurationMinutes(-5)", stores -5 and emits it.
        calls.push_back("setHistoryDurationMinutes(" + std::to_string(value) + ")");
        emit historyDurationMinutesChanged(settings_.historyDurationMinutes = value);
    }

    // Actions.
    void setPaused(bool paused) override { record("setPaused", paused); }
    void refreshProcessOffendersNow() override { calls.push_back("refreshProcessOffendersNow()"); }
    // The co_return makes this a coroutine, which lets it return a Task without waiting for
    // anything. QCoro tasks start at once, so the entry is logged during the call even if the
    // caller never awaits the result.
    QCoro::Task<> refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) override {
        // A missing ID and an empty one both log "refreshProcessOffenders()", so the log can't
        // tell them apart.
        calls.push_back("refreshProcessOffenders(" + pinnedOffenderID.value_or("") + ")");
        co_return;
    }
    void showSettings() override { calls.push_back("showSettings()"); }
    void showOnboarding() override { calls.push_back("showOnboarding()"); }
    void startHardwareCheckIfNeeded() override { calls.push_back("startHardwareCheckIfNeeded()"); }
    void refreshSystemContextPreview() override { calls.push_back("refreshSystemContextPreview()"); }
    // Publishes the changed flag, as the coordinator does.
    void setShowsHardwareDetails(bool shows) override {
        record("setShowsHardwareDetails", shows);
        // Works on a copy so the other onboarding fields keep their values, then publishes the
        // whole state. One call therefore gives one log entry and one onboardingStateChanged
        // signal, even when the flag already had this value.
        OnboardingState state = onboardingState_;
        state.showsHardwareDetails = shows;
        publishOnboardingState(std::move(state));
    }
    // Acceptance is not assumed: legalTermsAccepted() keeps its value until the test calls
    // publishLegalTermsAccepted(true).
    void acceptLegalTerms() override { calls.push_back("acceptLegalTerms()"); }
    bool quitOffenderApp(const ProcessOffender& offender, bool force) override {
        // The force flag picks the verb, so an offender with the ID "42" logs "forceQuit(42)" or
        // "quit(42)". The request is logged even when quitAccepted is false, and the offender
        // snapshot keeps its entries either way.
        calls.push_back(std::string(force ? "forceQuit(" : "quit(") + offender.id() + ")");
        return quitAccepted;
    }
    // Logs the request only. The enabled flag, status text and feedback are separate fields with
    // their own publish methods, so a test can set up any mix, such as a request that left the
    // flag off with a message.
    void setLaunchAtLogin(bool enabled) override { record("setLaunchAtLogin", enabled); }
    void exportDiagnosticLogs() override { calls.push_back("exportDiagnosticLogs()"); }
    // Leaves settings_ untouched, so earlier preference changes survive this call and no
    // preference signal is emitted.
    void resetSettingsToDefaults() override { calls.push_back("resetSettingsToDefaults()"); }
    void checkForAppUpdates() override { calls.push_back("checkForAppUpdates()"); }
    // QUrl::toString gives the readable form, which decodes most percent escapes. An address
    // holding %20 is logged with a space, so expected entries must be written that way.
    void openURL(const QUrl& url) override { calls.push_back("openURL(" + url.toString().toStdString() + ")"); }

private:
    // Spells the flag out as a word, so record("setPaused", true) adds "setPaused(true)". Tests
    // compare these strings exactly, so a change of format here breaks their expectations.
    void record(const char* name, bool value) {
        calls.push_back(std::string(name) + (value ? "(true)" : "(false)"));
    }
};

} // namespace torrivane::testing
