/*
 * Builds the coordinator and carries out preference changes, notification refreshes, machine
 * identity reads and the publishing of state. A preference change goes through its handler, which
 * stores the value in `settings_`, signals it, saves all preferences and then applies side effects
 * such as restarting monitoring or clearing history. Construction and `apply` use the same
 * handlers, but `apply` holds back the saving. Publishers set the member before they signal, so a
 * slot that reads the getter sees the new value. Work that must not run inside its caller goes
 * through `post`, which drops it once the coordinator is gone.
 */
#include "app/AppState.h"

#include <utility>

#include "app/AppStateSupport.h"
#include "base/UnicodeText.h"
#include "platform/linux/StandInUpdater.h"

namespace torrivane {

// Members are initialised in the order the class declares them, and some depend on earlier ones:
// `ownedSettingsStore_` uses `defaults_`, and `settingsStore_` may point into
// `ownedSettingsStore_`. Keep that order when moving declarations. A store is owned here only when
// the caller passes none.
AppState::AppState(AppStateDependencies dependencies, QObject* parent)
    : AppModel(parent), defaults_(dependencies.defaults),
      ownedSettingsStore_(dependencies.settingsStore ? nullptr : std::make_unique<AppSettingsStore>(defaults_)),
      settingsStore_(dependencies.settingsStore ? dependencies.settingsStore : ownedSettingsStore_.get()),
      thermalEngine_(std::move(dependencies.thermalEngine)),
      systemContextEngine_(std::move(dependencies.systemContextEngine)),
      processOffenderEngine_(std::move(dependencies.processOffenderEngine)),
      globalCPUUsageMonitor_(std::move(dependencies.globalCPUUsageMonitor)),
      thermalHistoryStore_(std::move(dependencies.thermalHistoryStore)),
      systemNotificationService_(dependencies.systemNotificationService),
      diagnosticLogService_(dependencies.diagnosticLogService), systemControl_(dependencies.systemControl),
      scheduler_(dependencies.scheduler), urlOpener_(dependencies.urlOpener),
      windowControllerFactory_(dependencies.windowControllerFactory),
      runningApplications_(dependencies.runningApplications), loginItem_(dependencies.loginItem),
      savePanel_(dependencies.savePanel) {
    // The updater is started by the service at once, configured or not.
    updateService_ = std::make_unique<UpdateService>(dependencies.updater ? std::move(dependencies.updater)
                                                                          : std::make_unique<StandInUpdater>(),
                                                     std::move(dependencies.updateInformationDictionary));

    hardwareProfile_ = readHardwareProfile();
    // Kept in a local while the handlers below run. Each handler saves all preferences, and
    // `settings_` still has factory values for those not yet assigned; the last handler's save
    // writes the complete loaded set.
    const AppSettings settings = settingsStore_->load();

    // The acceptance is settled before the handlers run, because the sensor handler decides on
    // monitoring, which requires accepted terms.
    defaults_.registerDefaults({{std::string(legalAcceptedKey), UserDefaultsValue{false}}});
    const auto accepted = defaults_.object(legalAcceptedKey);
    // Only a stored Bool counts as acceptance. Unlike the settings store's flag reader, this takes
    // a number 1 or the text "true" as not accepted.
    const bool* acceptedFlag = accepted ? std::get_if<bool>(&*accepted) : nullptr;
    legalTermsAccepted_ = acceptedFlag && *acceptedFlag;

    // One by one through the handlers, each saving the whole value; the
    // sensor handler takes the monitoring decision, so monitoring may start here.
    setExperimentalTemperatureSensorsEnabled(settings.experimentalTemperatureSensorsEnabled);
    setMenuBarInfoMode(settings.menuBarInfoMode);
    setShowDockIcon(settings.showDockIcon);
    setDiagnosticLogsEnabled(settings.diagnosticLogsEnabled);
    setNotificationsEnabled(settings.notificationsEnabled);
    setNotificationMinimumLevel(settings.notificationMinimumLevel);
    setRecommendationVerbosity(settings.recommendationVerbosity);
    setShowProcessOffenders(settings.showProcessOffenders);
    setShowContextInsights(settings.showContextInsights);
    setHistoryEnabled(settings.historyEnabled);
    setHistoryDurationMinutes(settings.historyDurationMinutes);

    publishRoute(AppRoute::settings);
    diagnosticLogService_.configure(settings_.diagnosticLogsEnabled);
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, DiagnosticLogMessages::appStateInitialized);
    refreshLaunchAtLoginStatus();
    setActivationPolicy();
    refreshMonitoringState();
    loadHistoryIfEnabled();
    // Posted, so it starts only after construction. With `false` it reads the state without asking
    // the user; the notification handler above has posted the request that may ask.
    post([](AppState& state) { detach(state.refreshNotificationState(false)); });
}

AppState::~AppState() {
    // Suspended tasks hold the coordinator weakly and end when they resume.
    if (onboardingWindowController_) {
        // The pointer turns null when the controller is deleted elsewhere, so nothing is deleted
        // twice. Deleting here, before the members go, matters because the controllers were made
        // for this model.
        delete onboardingWindowController_.data();
    }
    if (settingsWindowController_) {
        delete settingsWindowController_.data();
    }
}

// Preferences -----------------------------------------------------------------

void AppState::setExperimentalTemperatureSensorsEnabled(bool value) {
    store(&AppSettings::experimentalTemperatureSensorsEnabled, value,
          &AppModel::experimentalTemperatureSensorsEnabledChanged);
    // The temperature mode does not stay selected once the sensors are off. The change goes
    // through the mode's own handler, so views are told of it too.
    if (!value && settings_.menuBarInfoMode == MenuBarInfoMode::temperature) {
        setMenuBarInfoMode(MenuBarInfoMode::none);
    }
    persist();
    // Every assignment restarts a running loop, so the new configuration
    // starts from a fresh engine state.
    if (thermalMonitoringTaskPresent_) {
        stopThermalMonitoring();
    }
    // Must follow the stop above: this call starts the loop again if monitoring is still allowed.
    refreshMonitoringState();
}

void AppState::setMenuBarInfoMode(MenuBarInfoMode value) {
    store(&AppSettings::menuBarInfoMode, value, &AppModel::menuBarInfoModeChanged);
    persist();
}

void AppState::setShowDockIcon(bool value) {
    store(&AppSettings::showDockIcon, value, &AppModel::showDockIconChanged);
    persist();
    setActivationPolicy();
}

void AppState::setDiagnosticLogsEnabled(bool value) {
    store(&AppSettings::diagnosticLogsEnabled, value, &AppModel::diagnosticLogsEnabledChanged);
    persist();
    // Assigning the same value again leaves a configured service alone; only the first call or a
    // real change configures it.
    if (!diagnosticLogService_.isConfigured() || diagnosticLogService_.isEnabled() != value) {
        diagnosticLogService_.configure(value);
    }
    if (!value) {
        clearDiagnosticExportStatus();
    }
}

void AppState::setNotificationsEnabled(bool value) {
    store(&AppSettings::notificationsEnabled, value, &AppModel::notificationsEnabledChanged);
    persist();
    // Turning notifications on may ask the user, turning them off only refreshes the state. The
    // refresh reads the preference when it runs, so a change made in between is respected.
    post([value](AppState& state) { detach(state.refreshNotificationState(value)); });
}

void AppState::setNotificationMinimumLevel(NotificationMinimumLevel value) {
    store(&AppSettings::notificationMinimumLevel, value, &AppModel::notificationMinimumLevelChanged);
    persist();
}

void AppState::setRecommendationVerbosity(RecommendationVerbosity value) {
    store(&AppSettings::recommendationVerbosity, value, &AppModel::recommendationVerbosityChanged);
    persist();
}

void AppState::setShowProcessOffenders(bool value) {
    store(&AppSettings::showProcessOffenders, value, &AppModel::showProcessOffendersChanged);
    persist();
    if (value) {
        // A date in the distant past makes the next sample due at once.
        nextProcessOffenderSampleDate_ = distantPast;
        return;
    }
    // A sample still under way compares this count when it resumes and drops its result, so it
    // cannot bring back the list emptied below.
    ++processOffenderResetCount_;
    publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
    refreshRecommendations(scheduler_.now());
    // Queued now, so it runs before any sample a later cycle asks for.
    offenderExecutor_.run([engine = processOffenderEngine_] { engine->reset(); });
}

void AppState::setShowContextInsights(bool value) {
    store(&AppSettings::showContextInsights, value, &AppModel::showContextInsightsChanged);
    persist();
    refreshRecommendations(scheduler_.now());
}

void AppState::setHistoryEnabled(bool value) {
    store(&AppSettings::historyEnabled, value, &AppModel::historyEnabledChanged);
    persist();
    if (value) {
        nextThermalHistorySampleDate_ = distantPast;
    } else {
        // Turning history off deletes what was recorded, the file included; turning it on again
        // starts from nothing.
        resetThermalHistory();
    }
}

void AppState::setHistoryDurationMinutes(int value) {
    store(&AppSettings::historyDurationMinutes, value, &AppModel::historyDurationMinutesChanged);
    const int clamped = AppSettings::clampedHistoryDurationMinutes(value);
    // A value out of range has already been stored and signalled at this point. The second call
    // signals the clamped value and saves it, so observers get two signals but only the clamped
    // value is written. The recursion ends there because clamping leaves that value unchanged.
    if (clamped != value) {
        setHistoryDurationMinutes(clamped);
        return;
    }
    persist();
}

void AppState::setIsPaused(bool value) {
    const bool changed = isPaused_ != value;
    isPaused_ = value;
    emit isPausedChanged(value);
    // The signal goes out on every assignment, but monitoring is decided again only on a real
    // change.
    if (changed) {
        refreshMonitoringState();
    }
}

// The value type is deduced from the field, the value and the signal together, so pairing a field
// with a signal of another type does not compile.
template <typename Value>
void AppState::store(Value AppSettings::*field, Value value, void (AppModel::*changed)(Value)) {
    settings_.*field = value;
    emit(this->*changed)(value);
}

void AppState::persist() {
    // `apply` sets this flag so that its run of handlers does not save half-assigned preferences.
    if (!isApplyingSettings_) {
        settingsStore_->save(currentSettings());
    }
}

void AppState::apply(const AppSettings& settings) {
    const AppSettings normal = settings.normalized();
    // Only saving is held back; the handlers' other effects still happen, including a monitoring
    // restart and the deletion of history when it is off. Nothing is saved at the end either, so a
    // caller that wants the value kept must save it.
    isApplyingSettings_ = true;
    setExperimentalTemperatureSensorsEnabled(normal.experimentalTemperatureSensorsEnabled);
    setMenuBarInfoMode(normal.menuBarInfoMode);
    setShowDockIcon(normal.showDockIcon);
    setDiagnosticLogsEnabled(normal.diagnosticLogsEnabled);
    setNotificationsEnabled(normal.notificationsEnabled);
    setNotificationMinimumLevel(normal.notificationMinimumLevel);
    setRecommendationVerbosity(normal.recommendationVerbosity);
    setShowProcessOffenders(normal.showProcessOffenders);
    setShowContextInsights(normal.showContextInsights);
    setHistoryEnabled(normal.historyEnabled);
    setHistoryDurationMinutes(normal.historyDurationMinutes);
    isApplyingSettings_ = false;
}

AppSettings AppState::currentSettings() const {
    AppSettings settings = settings_;
    // No handler assigns the version in `settings_`, so the current one is set on the copy that
    // gets saved.
    settings.schemaVersion = AppSettings::currentSchemaVersion;
    return settings.normalized();
}

void AppState::setActivationPolicy() {
    if (windowControllerFactory_) {
        windowControllerFactory_->setShowsInTaskbar(settings_.showDockIcon);
    }
}

// Notification state, machine identity -------------------------------------

QCoro::Task<> AppState::refreshNotificationState(bool requestAuthorization) {
    // Taken before the first suspension, as the coordinator may be destroyed while the system is
    // answering.
    QPointer<AppState> self(this);
    // An earlier request still waiting on the system must not publish over this one.
    const std::uint64_t request = ++notificationRequest_;
    SystemNotificationService& service = systemNotificationService_;
    const bool enabled = settings_.notificationsEnabled;
    QCoro::Task<SystemNotificationState> answer = requestAuthorization ? service.requestAuthorizationIfNeeded(enabled)
                                                                       : service.currentAuthorizationState(enabled);
    const SystemNotificationState state = co_await answer;
    // The pointer is tested first, because `notificationRequest_` cannot be read once the
    // coordinator is gone. If request 4 is waiting when request 5 begins, 4 resumes, finds 5 and
    // publishes nothing.
    if (!self || request != notificationRequest_) {
        co_return;
    }
    publishSystemNotificationState(state);
}

std::optional<std::string> AppState::sysctlString(std::string_view name) const {
    const std::optional<std::string> bytes = systemControl_.string(name);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    const std::string_view text(*bytes);
    // Bytes "abc", zero, zero give "abc". Without a zero byte `find` returns `npos`, and `substr`
    // then keeps the whole text.
    return validUTF8(text.substr(0, text.find('\0')));
}

MacHardwareProfile AppState::readHardwareProfile() const {
    // A missing model becomes "unknown", while a missing processor name stays absent in the
    // profile.
    return MacHardwareProfile{sysctlString(SystemControl::modelIdentifierName).value_or("unknown"),
                              std::string(buildArchitecture()), sysctlString(SystemControl::cpuBrandName)};
}

// Publishing ---------------------------------------------------------------

void AppState::post(std::function<void(AppState&)> action) {
    // The scheduled closure can outlive the coordinator, so it holds a weak pointer. Actions
    // receive the coordinator as an argument and should not capture `this`, which would bypass
    // that check.
    scheduler_.schedule(Scheduler::Duration::zero(), [self = QPointer<AppState>(this), action = std::move(action)] {
        if (self) {
            action(*self);
        }
    });
}

void AppState::log(DiagnosticLogLevel level, DiagnosticLogCategory category, std::string_view message,
                   const DiagnosticLogMetadata& metadata) {
    diagnosticLogService_.log(level, category, message, metadata);
}

void AppState::waitForEngineWork() {
    // Blocks the calling thread on one executor after another. Results handled later by the event
    // loop may queue more work, which needs another call.
    for (SerialExecutor* executor : {&thermalExecutor_, &contextExecutor_, &offenderExecutor_, &cpuExecutor_,
                                     &historyExecutor_, &identityExecutor_}) {
        executor->waitForIdle();
    }
}

void AppState::publishThermalSnapshot(ThermalSnapshot value) {
    thermalSnapshot_ = std::move(value);
    // Signals the member, because the parameter has been moved from.
    emit thermalSnapshotChanged(thermalSnapshot_);
}

void AppState::publishSystemContextSnapshot(SystemContextSnapshot value) {
    systemContextSnapshot_ = value;
    emit systemContextSnapshotChanged(systemContextSnapshot_);
}

void AppState::publishProcessOffenderSnapshot(ProcessOffenderSnapshot value) {
    processOffenderSnapshot_ = std::move(value);
    emit processOffenderSnapshotChanged(processOffenderSnapshot_);
}

void AppState::publishRecommendationSnapshot(BraskoRecommendationSnapshot value) {
    recommendationSnapshot_ = std::move(value);
    emit recommendationSnapshotChanged(recommendationSnapshot_);
}

void AppState::publishMonitoringSnapshot(ThermalMonitoringSnapshot value) {
    monitoringSnapshot_ = std::move(value);
    emit monitoringSnapshotChanged(monitoringSnapshot_);
}

void AppState::publishSystemNotificationState(SystemNotificationState value) {
    systemNotificationState_ = value;
    emit systemNotificationStateChanged(value);
}

void AppState::publishOnboardingState(const OnboardingState& value) {
    onboardingState_ = value;
    emit onboardingStateChanged(onboardingState_);
}

// Changes the published flag only; writing `legalAcceptedKey` is up to the caller.
void AppState::publishLegalTermsAccepted(bool value) {
    legalTermsAccepted_ = value;
    emit legalTermsAcceptedChanged(value);
}

void AppState::publishLaunchAtLoginStatus(bool enabled, std::string description) {
    launchAtLoginEnabled_ = enabled;
    // Sent before the description is replaced, so a slot on this signal still reads the old
    // description; the new text comes with the second signal.
    emit launchAtLoginEnabledChanged(enabled);
    launchAtLoginStatusDescription_ = std::move(description);
    emit launchAtLoginStatusDescriptionChanged(launchAtLoginStatusDescription_);
}

void AppState::publishLaunchAtLoginFeedback(std::optional<std::string> value) {
    // An empty optional clears the feedback, and that is signalled like any other value.
    launchAtLoginFeedback_ = std::move(value);
    emit launchAtLoginFeedbackChanged(launchAtLoginFeedback_);
}

void AppState::publishDiagnosticExportSucceeded(bool value) {
    diagnosticExportSucceeded_ = value;
    emit diagnosticExportSucceededChanged(value);
}

void AppState::publishRoute(AppRoute value) {
    route_ = value;
    emit routeChanged(value);
}

} // namespace torrivane
