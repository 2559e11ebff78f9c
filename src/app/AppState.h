#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QVariantMap>

#include "app/AppModel.h"
#include "app/AppSettingsStore.h"
#include "app/AppWindowController.h"
#include "app/DiagnosticLogService.h"
#include "app/SavePanel.h"
#include "app/Scheduler.h"
#include "app/SerialExecutor.h"
#include "app/SystemNotificationService.h"
#include "app/URLOpener.h"
#include "app/UpdateService.h"
#include "assistant/RecommendationEngine.h"
#include "assistant/ThermalAlertRuleEngine.h"
#include "assistant/ThermalHistoryStore.h"
#include "platform/LoginItem.h"
#include "platform/RunningApplications.h"
#include "platform/SystemControl.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "sensing/GlobalCPUUsageMonitor.h"
#include "sensing/ProcessOffenderEngine.h"
#include "sensing/SystemContextEngine.h"
#include "sensing/ThermalEngine.h"

namespace torrivane {

// Where the application stands; no view reads it.
enum class AppRoute { onboarding, settings };

// Everything the coordinator is built from. The entry makes the real ones;
// tests pass engines over substitute providers, a manual scheduler and fakes.
// References must outlive the coordinator; the engines are shared with the
// background jobs that run them.
struct AppStateDependencies {
    UserDefaults& defaults;
    std::shared_ptr<ThermalEngine> thermalEngine;
    std::shared_ptr<SystemContextEngine> systemContextEngine;
    std::shared_ptr<ProcessOffenderEngine> processOffenderEngine;
    std::shared_ptr<GlobalCPUUsageMonitor> globalCPUUsageMonitor;
    std::shared_ptr<ThermalHistoryStore> thermalHistoryStore;
    SystemNotificationService& systemNotificationService;
    DiagnosticLogService& diagnosticLogService;
    // The machine identity ("hw.model", "machdep.cpu.brand_string").
    const SystemControl& systemControl;
    Scheduler& scheduler;
    URLOpener& urlOpener;
    // None: a store on `defaults`.
    AppSettingsStore* settingsStore = nullptr;
    // None: no window opens and the taskbar policy is left alone.
    AppWindowControllerFactory* windowControllerFactory = nullptr;
    // None: the stand-in updater.
    std::unique_ptr<Updater> updater = nullptr;
    // None: no application is found, so none is quit.
    RunningApplications* runningApplications = nullptr;
    // None: launch at login stays off and cannot be turned on.
    LoginItem* loginItem = nullptr;
    // None: no panel opens, so nothing is exported.
    SavePanel* savePanel = nullptr;
    QVariantMap updateInformationDictionary = UpdateService::buildInformationDictionary();
};

// The one coordinator: holds the published state the views observe, runs the
// monitoring loop over the engines, persists the preferences and carries out
// the users' actions. Lives on the main thread for the whole run.
//
// Every engine and store call runs on that engine's own serial executor and
// is awaited, so no cycle or action blocks the main thread on /proc, /sys or
// the history file (only construction reads the machine identity, once), and
// cycles never overlap. Tasks the coordinator starts are posted through
// the scheduler and so never run inside their caller. Each stop bumps the
// monitoring generation; a cycle or sample that finds it changed after an
// await publishes nothing and changes nothing.
class AppState final : public AppModel {
    Q_OBJECT

public:
    // Sampling rates from which the loop sleeps its shortest pause, and below
    // which a rate counts as this lowest one.
    static constexpr double fastSamplingHz = 5;
    static constexpr double lowestSamplingHz = 0.2;
    static constexpr Scheduler::Duration fastPause{200'000'000};
    // Seconds between consumer samples by level (normal to critical), and while collecting.
    static constexpr std::array<double, 4> processOffenderSampleIntervals{8, 6, 3, 3};
    static constexpr double collectingSampleInterval = 1.5;
    static constexpr double historySampleInterval = 5;
    static constexpr std::string_view legalAcceptedKey = "torrivane.legal.accepted";

    explicit AppState(AppStateDependencies dependencies, QObject* parent = nullptr);
    ~AppState() override;

    // Published state.
    bool legalTermsAccepted() const override { return legalTermsAccepted_; }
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
    AppRoute route() const { return route_; }

    // Preferences: every assignment runs the handler, also of an unchanged value.
    bool experimentalTemperatureSensorsEnabled() const override {
        return settings_.experimentalTemperatureSensorsEnabled;
    }
    void setExperimentalTemperatureSensorsEnabled(bool value) override;
    MenuBarInfoMode menuBarInfoMode() const override { return settings_.menuBarInfoMode; }
    void setMenuBarInfoMode(MenuBarInfoMode value) override;
    bool showDockIcon() const override { return settings_.showDockIcon; }
    void setShowDockIcon(bool value) override;
    bool diagnosticLogsEnabled() const override { return settings_.diagnosticLogsEnabled; }
    void setDiagnosticLogsEnabled(bool value) override;
    bool notificationsEnabled() const override { return settings_.notificationsEnabled; }
    void setNotificationsEnabled(bool value) override;
    NotificationMinimumLevel notificationMinimumLevel() const override { return settings_.notificationMinimumLevel; }
    void setNotificationMinimumLevel(NotificationMinimumLevel value) override;
    RecommendationVerbosity recommendationVerbosity() const override { return settings_.recommendationVerbosity; }
    void setRecommendationVerbosity(RecommendationVerbosity value) override;
    bool showProcessOffenders() const override { return settings_.showProcessOffenders; }
    void setShowProcessOffenders(bool value) override;
    bool showContextInsights() const override { return settings_.showContextInsights; }
    void setShowContextInsights(bool value) override;
    bool historyEnabled() const override { return settings_.historyEnabled; }
    void setHistoryEnabled(bool value) override;
    int historyDurationMinutes() const override { return settings_.historyDurationMinutes; }
    void setHistoryDurationMinutes(int value) override;
    // Not a preference: re-decides monitoring only on a change, saves nothing.
    void setIsPaused(bool value);

    // Assigns a whole preference value through the handlers without saving per field.
    void apply(const AppSettings& settings);
    // The published preferences, normalised.
    AppSettings currentSettings() const;

    // Republishes the notification state; with `requestAuthorization` the
    // user is asked when the system has not decided yet. The latest request wins.
    QCoro::Task<> refreshNotificationState(bool requestAuthorization);

    // The named machine-identity value up to its first zero byte, as UTF-8
    // with invalid sequences replaced; nothing when it cannot be read or is empty.
    std::optional<std::string> sysctlString(std::string_view name) const;

    // Monitoring runs exactly while the terms are accepted and not paused.
    void refreshMonitoringState();
    void startThermalMonitoring();
    void stopThermalMonitoring();
    bool isMonitoring() const { return thermalMonitoringTaskPresent_; }

    // The pause after a cycle for a published sampling rate.
    static Scheduler::Duration monitoringPause(double samplingHz);
    // Seconds until the next consumer sample after one of `state` at `level`.
    static double processOffenderSampleInterval(ProcessOffenderSnapshotState state, ThermalLevel level);

    ProcessOffenderConfiguration makeProcessOffenderConfiguration(std::optional<std::string> pinnedOffenderID) const;
    // Recomputes the insights from the last cycle, or publishes none before the first.
    void refreshRecommendations(Date now);
    // The first consumer's name and bundle identifier while consumers are shown and ready.
    std::optional<std::string> topOffenderLabel() const;
    std::optional<std::string> topOffenderBundleIdentifier() const;
    // Start-up: loads the stored history when history is on, else deletes it.
    void loadHistoryIfEnabled();
    // Empties the published history and deletes the file.
    void resetThermalHistory();

    // Actions.
    void setPaused(bool paused) override;
    void refreshProcessOffendersNow() override;
    QCoro::Task<> refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) override;
    void showSettings() override;
    void showOnboarding() override;
    void startHardwareCheckIfNeeded() override;
    void runHardwareCheck();
    HardwareCheckStatus detectHardwareStatus() const;
    void refreshSystemContextPreview() override;
    void setShowsHardwareDetails(bool shows) override;
    void acceptLegalTerms() override;
    void refreshRouteAndMonitoring();
    bool quitOffenderApp(const ProcessOffender& offender, bool force) override;
    std::optional<RunningApplication> runningApplication(const ProcessOffender& offender) const;
    // The consumer's application among `applications`: by bundle identifier,
    // else by bundle path.
    static std::optional<RunningApplication> runningApplication(const std::vector<RunningApplication>& applications,
                                                                const ProcessOffender& offender);
    void setLaunchAtLogin(bool enabled) override;
    void refreshLaunchAtLoginStatus();
    // "Off", "On", "Needs approval", "Unavailable" or "Unknown".
    static std::string_view loginItemStatusDescription(LoginItemStatus status);
    void exportDiagnosticLogs() override;
    // What the export's save panel asks, with the name proposed for `now`.
    static SavePanelRequest diagnosticExportSavePanelRequest(Date now);
    void markDiagnosticExportSucceeded();
    void clearDiagnosticExportStatus();
    void resetSettingsToDefaults() override;
    void checkForAppUpdates() override;
    void openURL(const QUrl& url) override;

    // Bookkeeping, readable for tests and diagnostics.
    bool isApplyingSettings() const { return isApplyingSettings_; }
    Date nextProcessOffenderSampleDate() const { return nextProcessOffenderSampleDate_; }
    Date nextThermalHistorySampleDate() const { return nextThermalHistorySampleDate_; }
    std::optional<ThermalLevel> lastLoggedThermalLevel() const { return lastLoggedThermalLevel_; }
    std::optional<ThermalLevel> lastRecordedHistoryLevel() const { return lastRecordedHistoryLevel_; }
    std::optional<bool> lastRecordedSustainedPressure() const { return lastRecordedSustainedPressure_; }
    const std::optional<ThermalScore>& latestThermalScore() const { return latestThermalScore_; }
    const std::optional<SystemContextSnapshot>& latestSystemContextSnapshot() const {
        return latestSystemContextSnapshot_;
    }
    const RecommendationEngine& recommendationEngine() const { return recommendationEngine_; }
    const ThermalAlertRuleEngine& thermalAlertRuleEngine() const { return thermalAlertRuleEngine_; }
    UpdateService& updateService() { return *updateService_; }
    DiagnosticLogService& diagnosticLogService() const { return diagnosticLogService_; }
    AppSettingsStore& settingsStore() const { return *settingsStore_; }
    AppWindowController* onboardingWindowController() const { return onboardingWindowController_; }
    AppWindowController* settingsWindowController() const { return settingsWindowController_; }

    // Blocks until every engine and store call queued so far has run; their
    // results still arrive through the event loop. For tests and benchmarks.
    void waitForEngineWork();

signals:
    void routeChanged(torrivane::AppRoute value);

private:
    using Generation = std::uint64_t;

    // Runs `action` at the next turn of the event loop while the coordinator exists.
    void post(std::function<void(AppState&)> action);
    // Stores a preference and publishes it; the caller runs the handler.
    template <typename Value> void store(Value AppSettings::*field, Value value, void (AppModel::*changed)(Value));
    void persist();
    void setActivationPolicy();
    MacHardwareProfile readHardwareProfile() const;

    void publishThermalSnapshot(ThermalSnapshot value);
    void publishSystemContextSnapshot(SystemContextSnapshot value);
    void publishProcessOffenderSnapshot(ProcessOffenderSnapshot value);
    void publishRecommendationSnapshot(BraskoRecommendationSnapshot value);
    void publishMonitoringSnapshot(ThermalMonitoringSnapshot value);
    void publishSystemNotificationState(SystemNotificationState value);
    void publishOnboardingState(const OnboardingState& value);
    void publishLegalTermsAccepted(bool value);
    void publishLaunchAtLoginStatus(bool enabled, std::string description);
    void publishLaunchAtLoginFeedback(std::optional<std::string> value);
    void publishDiagnosticExportSucceeded(bool value);
    void publishRoute(AppRoute value);

    // Whether `generation` is still the running loop's (or, while stopped, the
    // one that was current when the work began).
    bool isCurrent(Generation generation) const { return generation == monitoringGeneration_; }
    void log(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message,
             const DiagnosticLogMetadata& metadata = {});

    // Monitoring loop and cycle.
    QCoro::Task<> thermalMonitoringLoop(Generation generation);
    QCoro::Task<> refreshThermalState(Generation generation);
    void logThermalLevelChangeIfNeeded(const ThermalScore& score);
    QCoro::Task<> resetEngines(QFuture<void> thermal, QFuture<void> context, QFuture<void> offenders,
                               QFuture<void> cpu);
    QCoro::Task<> refreshProcessOffendersIfDue(Generation generation, ThermalScore score, Date now);
    // One consumer sample: published with its due date (by `level`, else the
    // published level) unless a stop or consumers turned off came meanwhile.
    QCoro::Task<bool> sampleProcessOffenders(Generation generation, std::optional<std::string> pinnedOffenderID,
                                             Date now, std::optional<ThermalLevel> level);
    void updateRecommendations(const ThermalScore& score, const SystemContextSnapshot& context, Date now);
    QCoro::Task<> recordThermalHistoryIfNeeded(Generation generation, ThermalScore score, SystemContextSnapshot context,
                                               Date now);
    QCoro::Task<> evaluateThermalAlerts(Generation generation, ThermalScore score, SystemContextSnapshot context,
                                        Date now);
    QCoro::Task<> loadThermalHistory(std::uint64_t historyVersion);

    // Action tasks.
    QCoro::Task<> refreshProcessOffendersTwice();
    QCoro::Task<> hardwareCheckTask();
    void applyHardwareStatus(const HardwareCheckStatus& status);
    QCoro::Task<> systemContextPreviewTask();
    QCoro::Task<> diagnosticExportStatusTask(std::uint64_t task);
    // The open window's controller, made first when there is none (and a factory).
    AppWindowController* windowController(QPointer<AppWindowController>& controller,
                                          AppWindowController* (AppWindowControllerFactory::*make)(AppModel&));
    void dropWindowController(AppWindowController* controller);

    // Services and engines.
    UserDefaults& defaults_;
    std::unique_ptr<AppSettingsStore> ownedSettingsStore_;
    AppSettingsStore* settingsStore_;
    std::shared_ptr<ThermalEngine> thermalEngine_;
    std::shared_ptr<SystemContextEngine> systemContextEngine_;
    std::shared_ptr<ProcessOffenderEngine> processOffenderEngine_;
    std::shared_ptr<GlobalCPUUsageMonitor> globalCPUUsageMonitor_;
    std::shared_ptr<ThermalHistoryStore> thermalHistoryStore_;
    SystemNotificationService& systemNotificationService_;
    DiagnosticLogService& diagnosticLogService_;
    const SystemControl& systemControl_;
    Scheduler& scheduler_;
    URLOpener& urlOpener_;
    AppWindowControllerFactory* windowControllerFactory_;
    RunningApplications* runningApplications_;
    LoginItem* loginItem_;
    SavePanel* savePanel_;
    std::unique_ptr<UpdateService> updateService_;
    RecommendationEngine recommendationEngine_;
    ThermalAlertRuleEngine thermalAlertRuleEngine_;

    // Bookkeeping.
    QPointer<AppWindowController> onboardingWindowController_;
    QPointer<AppWindowController> settingsWindowController_;
    bool didStartHardwareCheck_ = false;
    bool thermalMonitoringTaskPresent_ = false;
    Generation monitoringGeneration_ = 0;
    std::uint64_t notificationRequest_ = 0;
    // Bumped whenever consumers are turned off, so a sample begun before is dropped.
    std::uint64_t processOffenderResetCount_ = 0;
    // Bumped by every record a cycle publishes and by every reset: the
    // start-up load never replaces what a cycle has shown, and a cycle that
    // awaited across a reset records nothing.
    std::uint64_t historyVersion_ = 0;
    std::uint64_t diagnosticExportStatusTask_ = 0;
    bool isApplyingSettings_ = false;
    std::optional<ThermalLevel> lastLoggedThermalLevel_;
    std::optional<ThermalLevel> lastRecordedHistoryLevel_;
    std::optional<bool> lastRecordedSustainedPressure_;
    Date nextThermalHistorySampleDate_{};
    Date nextProcessOffenderSampleDate_{};
    std::optional<ThermalScore> latestThermalScore_;
    std::optional<SystemContextSnapshot> latestSystemContextSnapshot_;

    // Published.
    AppRoute route_ = AppRoute::settings;
    bool legalTermsAccepted_ = false;
    OnboardingState onboardingState_;
    MacHardwareProfile hardwareProfile_;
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
    // The eleven preferences, at their factory values until construction assigns the stored ones.
    AppSettings settings_;

    // One executor per engine, declared last so they are drained first.
    SerialExecutor thermalExecutor_;
    SerialExecutor contextExecutor_;
    SerialExecutor offenderExecutor_;
    SerialExecutor cpuExecutor_;
    SerialExecutor historyExecutor_;
    SerialExecutor identityExecutor_;
};

} // namespace torrivane
