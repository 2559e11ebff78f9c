#pragma once

#include <optional>
#include <string>

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include "app/AppSettings.h"
#include "app/OnboardingState.h"
#include "app/SystemNotificationService.h"
#include "app/ThermalSnapshot.h"
#include "assistant/InsightModel.h"
#include "assistant/ThermalHistory.h"
#include "sensing/MacHardwareProfile.h"
#include "sensing/ProcessOffenderModel.h"
#include "sensing/SystemContextModel.h"

namespace torrivane {

// What the views see of the coordinator: the published state as getters with
// one change signal each (carrying the new value), the preferences with their
// setters, and the actions the views call. The coordinator implements it; view
// tests use a fake. Main thread only.
//
// Every preference setter runs the preference's handler, also for an unchanged
// value, so a view calls a setter only from a user's action, never while it
// syncs a control from a published value.
class AppModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppModel() override = default;

    // Published state.
    virtual bool legalTermsAccepted() const = 0;
    virtual const OnboardingState& onboardingState() const = 0;
    virtual const MacHardwareProfile& hardwareProfile() const = 0;
    virtual const ThermalSnapshot& thermalSnapshot() const = 0;
    virtual const SystemContextSnapshot& systemContextSnapshot() const = 0;
    virtual const ProcessOffenderSnapshot& processOffenderSnapshot() const = 0;
    virtual const BraskoRecommendationSnapshot& recommendationSnapshot() const = 0;
    virtual const ThermalMonitoringSnapshot& monitoringSnapshot() const = 0;
    virtual SystemNotificationState systemNotificationState() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool launchAtLoginEnabled() const = 0;
    virtual const std::string& launchAtLoginStatusDescription() const = 0;
    virtual const std::optional<std::string>& launchAtLoginFeedback() const = 0;
    virtual bool diagnosticExportSucceeded() const = 0;

    // Preferences.
    virtual bool experimentalTemperatureSensorsEnabled() const = 0;
    virtual void setExperimentalTemperatureSensorsEnabled(bool value) = 0;
    virtual MenuBarInfoMode menuBarInfoMode() const = 0;
    virtual void setMenuBarInfoMode(MenuBarInfoMode value) = 0;
    virtual bool showDockIcon() const = 0;
    virtual void setShowDockIcon(bool value) = 0;
    virtual bool diagnosticLogsEnabled() const = 0;
    virtual void setDiagnosticLogsEnabled(bool value) = 0;
    virtual bool notificationsEnabled() const = 0;
    virtual void setNotificationsEnabled(bool value) = 0;
    virtual NotificationMinimumLevel notificationMinimumLevel() const = 0;
    virtual void setNotificationMinimumLevel(NotificationMinimumLevel value) = 0;
    virtual RecommendationVerbosity recommendationVerbosity() const = 0;
    virtual void setRecommendationVerbosity(RecommendationVerbosity value) = 0;
    virtual bool showProcessOffenders() const = 0;
    virtual void setShowProcessOffenders(bool value) = 0;
    virtual bool showContextInsights() const = 0;
    virtual void setShowContextInsights(bool value) = 0;
    virtual bool historyEnabled() const = 0;
    virtual void setHistoryEnabled(bool value) = 0;
    virtual int historyDurationMinutes() const = 0;
    virtual void setHistoryDurationMinutes(int value) = 0;

    // Actions.
    virtual void setPaused(bool paused) = 0;
    virtual void refreshProcessOffendersNow() = 0;
    // One on-demand consumer sample, optionally keeping one consumer in the list.
    virtual QCoro::Task<> refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) = 0;
    virtual void showSettings() = 0;
    virtual void showOnboarding() = 0;
    virtual void startHardwareCheckIfNeeded() = 0;
    virtual void refreshSystemContextPreview() = 0;
    // Shows or hides the onboarding's machine details; the flag lives in the
    // published onboarding state, so it survives closing the window.
    virtual void setShowsHardwareDetails(bool shows) = 0;
    virtual void acceptLegalTerms() = 0;
    // Whether the request to quit reached the consumer's application.
    virtual bool quitOffenderApp(const ProcessOffender& offender, bool force) = 0;
    virtual void setLaunchAtLogin(bool enabled) = 0;
    virtual void exportDiagnosticLogs() = 0;
    virtual void resetSettingsToDefaults() = 0;
    virtual void checkForAppUpdates() = 0;
    // An invalid address opens nothing.
    virtual void openURL(const QUrl& url) = 0;

signals:
    void legalTermsAcceptedChanged(bool value);
    void onboardingStateChanged(const torrivane::OnboardingState& value);
    void hardwareProfileChanged(const torrivane::MacHardwareProfile& value);
    void thermalSnapshotChanged(const torrivane::ThermalSnapshot& value);
    void systemContextSnapshotChanged(const torrivane::SystemContextSnapshot& value);
    void processOffenderSnapshotChanged(const torrivane::ProcessOffenderSnapshot& value);
    void recommendationSnapshotChanged(const torrivane::BraskoRecommendationSnapshot& value);
    void monitoringSnapshotChanged(const torrivane::ThermalMonitoringSnapshot& value);
    void systemNotificationStateChanged(torrivane::SystemNotificationState value);
    void isPausedChanged(bool value);
    void launchAtLoginEnabledChanged(bool value);
    void launchAtLoginStatusDescriptionChanged(const std::string& value);
    void launchAtLoginFeedbackChanged(const std::optional<std::string>& value);
    void diagnosticExportSucceededChanged(bool value);

    void experimentalTemperatureSensorsEnabledChanged(bool value);
    void menuBarInfoModeChanged(torrivane::MenuBarInfoMode value);
    void showDockIconChanged(bool value);
    void diagnosticLogsEnabledChanged(bool value);
    void notificationsEnabledChanged(bool value);
    void notificationMinimumLevelChanged(torrivane::NotificationMinimumLevel value);
    void recommendationVerbosityChanged(torrivane::RecommendationVerbosity value);
    void showProcessOffendersChanged(bool value);
    void showContextInsightsChanged(bool value);
    void historyEnabledChanged(bool value);
    void historyDurationMinutesChanged(int value);
};

} // namespace torrivane
