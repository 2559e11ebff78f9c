// What the interfaces ask of the coordinator.
#include <QCoreApplication>
#include <QCoroFuture>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "app/ProductInfo.h"

namespace torrivane {

// Pausing has no effect until the legal terms are accepted: an earlier call forces the flag to
// false and logs nothing, even when it asked for a pause.
void AppState::setPaused(bool paused) {
    if (!legalTermsAccepted_) {
        setIsPaused(false);
        return;
    }
    setIsPaused(paused);
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::app,
        paused ? DiagnosticLogMessages::monitoringPausedByUser : DiagnosticLogMessages::monitoringResumedByUser);
}

// Refreshes the consumer list outside the regular cycle. Nothing is posted while the terms are
// open, monitoring is paused or the list is turned off, and the coroutine repeats these checks
// because each of them can change between its two samples.
void AppState::refreshProcessOffendersNow() {
    if (!legalTermsAccepted_ || isPaused_ || !settings_.showProcessOffenders) {
        return;
    }
    post([](AppState& state) { detach(state.refreshProcessOffendersTwice()); });
}

QCoro::Task<> AppState::refreshProcessOffendersTwice() {
    QPointer<AppState> self(this);
    Scheduler& scheduler = scheduler_;
    // Taken before the first suspension, so the check after the sleep compares against the
    // monitoring run in which the refresh was asked for. A number read later would match a newer
    // run and let the second sample through.
    const Generation generation = monitoringGeneration_;
    co_await refreshProcessOffenders(std::nullopt);
    if (!self) {
        co_return;
    }
    // The first sample may only collect; the second gives CPU shares.
    co_await scheduler.sleep(seconds(collectingSampleInterval));
    // What allowed the refresh may have changed during the pause.
    if (!self || !legalTermsAccepted_ || isPaused_ || !settings_.showProcessOffenders || !isCurrent(generation)) {
        co_return;
    }
    co_await refreshProcessOffenders(std::nullopt);
}

// Samples at once, without looking at the due date. With the list turned off it publishes an empty
// snapshot, so old entries do not stay visible. The recommendations are rebuilt only if the sample
// was really published; a dropped sample leaves them as they are.
QCoro::Task<> AppState::refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) {
    QPointer<AppState> self(this);
    if (!settings_.showProcessOffenders) {
        publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
        co_return;
    }
    // One time serves the sample, the next due date and the recommendations, however long the
    // sampling takes.
    const Date now = scheduler_.now();
    // The level of the snapshot published when the sample returns sets the next due date.
    const bool published =
        co_await sampleProcessOffenders(monitoringGeneration_, std::move(pinnedOffenderID), now, std::nullopt);
    if (self && published) {
        refreshRecommendations(now);
    }
}

// Until the terms are accepted, a request for settings leads to the onboarding window instead, so
// the settings window can't be used to skip that step.
void AppState::showSettings() {
    if (!legalTermsAccepted_) {
        showOnboarding();
        return;
    }
    if (AppWindowController* controller =
            windowController(settingsWindowController_, &AppWindowControllerFactory::makeSettingsWindowController)) {
        controller->show();
    }
}

// The hardware check is started even if no window could be made. Calling this again only shows the
// window, since the check guards itself against a second start.
void AppState::showOnboarding() {
    if (AppWindowController* controller = windowController(
            onboardingWindowController_, &AppWindowControllerFactory::makeOnboardingWindowController)) {
        controller->show();
    }
    startHardwareCheckIfNeeded();
}

// Returns the window held in the given slot and makes it on first use through the factory method
// passed in. The slot is a reference to the member, so the new window is remembered there. Without
// a factory the result is null, which is why both callers test it before showing.
AppWindowController* AppState::windowController(QPointer<AppWindowController>& controller,
                                                AppWindowController* (AppWindowControllerFactory::*make)(AppModel&)) {
    if (!controller && windowControllerFactory_) {
        controller = (windowControllerFactory_->*make)(*this);
        // The lambda keeps a copy of the QPointer rather than the slot, which may hold another
        // window by then. If the controller is already destroyed, the copy reads null and
        // dropWindowController returns at once.
        connect(controller, &AppWindowController::windowClosed, this,
                [this, closed = controller] { dropWindowController(closed); });
    }
    return controller;
}

// Forgets a closed window so that the next request makes a new one. A slot is cleared only if it
// still holds this very controller; a newer window in the same slot is left alone.
void AppState::dropWindowController(AppWindowController* controller) {
    if (!controller) {
        return;
    }
    if (onboardingWindowController_ == controller) {
        onboardingWindowController_ = nullptr;
    }
    if (settingsWindowController_ == controller) {
        settingsWindowController_ = nullptr;
    }
    // Deletion waits for the event loop because this runs from the controller's own windowClosed
    // signal, and deleting the sender there would destroy an object whose code is still on the
    // stack.
    controller->deleteLater();
}

void AppState::startHardwareCheckIfNeeded() {
    if (didStartHardwareCheck_ || onboardingState_.hasCompletedHardwareCheck) {
        return;
    }
    // Set before the task is posted, so a second call during the delay or the detection returns
    // early and no two automatic checks run side by side.
    didStartHardwareCheck_ = true;
    publishOnboardingState(OnboardingState{OnboardingStep::hardwareCheck, HardwareCheckStatus::checking(),
                                           onboardingState_.showsHardwareDetails,
                                           onboardingState_.hasCompletedHardwareCheck});
    post([](AppState& coordinator) { detach(coordinator.hardwareCheckTask()); });
}

QCoro::Task<> AppState::hardwareCheckTask() {
    QPointer<AppState> self(this);
    // Keeps the checking status published for at least 0.9 seconds, even when detection itself is
    // quicker.
    co_await scheduler_.sleep(seconds(0.9));
    if (!self) {
        co_return;
    }
    // The identity files are read off the main thread.
    QFuture<HardwareCheckStatus> statusResult = identityExecutor_.run([this] { return detectHardwareStatus(); });
    const HardwareCheckStatus status = co_await statusResult;
    if (!self) {
        co_return;
    }
    applyHardwareStatus(status);
}

// Runs the check on the calling thread, with no delay and no look at the guards of
// startHardwareCheckIfNeeded. It can therefore repeat a check that has already completed.
void AppState::runHardwareCheck() {
    applyHardwareStatus(detectHardwareStatus());
}

// Only supported hardware moves onboarding on to the legal terms; any other result stays on the
// hardware step. The check counts as completed in both cases, so opening onboarding again does not
// restart it.
void AppState::applyHardwareStatus(const HardwareCheckStatus& status) {
    const OnboardingStep step = status.kind() == HardwareCheckStatus::Kind::supported ? OnboardingStep::legalTerms
                                                                                      : OnboardingStep::hardwareCheck;
    publishOnboardingState(OnboardingState{step, status, onboardingState_.showsHardwareDetails, true});
}

void AppState::setShowsHardwareDetails(bool shows) {
    // Starts from a copy of the current state, so switching the details leaves the step, the check
    // result and the completed flag unchanged.
    OnboardingState state = onboardingState_;
    state.showsHardwareDetails = shows;
    publishOnboardingState(state);
}

// Called both on the identity executor and directly by runHardwareCheck, so it only returns a
// result and leaves publishing to applyHardwareStatus. The profile travels inside the status in
// either outcome.
HardwareCheckStatus AppState::detectHardwareStatus() const {
    MacHardwareProfile profile = readHardwareProfile();
    if (profile.isSupportedMacBookAir()) {
        return HardwareCheckStatus::supported(std::move(profile));
    }
    return HardwareCheckStatus::unsupported(std::move(profile));
}

void AppState::refreshSystemContextPreview() {
    if (legalTermsAccepted_) {
        return; // the monitoring cycle publishes the context
    }
    post([](AppState& state) { detach(state.systemContextPreviewTask()); });
}

// The worker receives the engine and the time by value and does not touch this object. If the
// terms are accepted while it runs, the result is dropped, so a late preview can't replace the
// context published by the monitoring cycle.
QCoro::Task<> AppState::systemContextPreviewTask() {
    QPointer<AppState> self(this);
    const Date now = scheduler_.now();
    QFuture<SystemContextSnapshot> contextResult =
        contextExecutor_.run([engine = systemContextEngine_, now] { return engine->snapshot(std::nullopt, now); });
    const SystemContextSnapshot context = co_await contextResult;
    if (!self || legalTermsAccepted_) {
        co_return;
    }
    publishSystemContextSnapshot(context);
}

void AppState::acceptLegalTerms() {
    // Published before the route is refreshed, because refreshRouteAndMonitoring chooses the route
    // and closes onboarding by reading legalTermsAccepted_. The stored value carries the
    // acceptance over to later starts.
    publishLegalTermsAccepted(true);
    defaults_.set(legalAcceptedKey, true);
    refreshRouteAndMonitoring();
}

void AppState::refreshRouteAndMonitoring() {
    publishRoute(legalTermsAccepted_ ? AppRoute::settings : AppRoute::onboarding);
    if (legalTermsAccepted_ && onboardingWindowController_) {
        AppWindowController* controller = onboardingWindowController_;
        // The slot is emptied before close(), so a windowClosed signal raised by closing finds no
        // slot to clear. dropWindowController may then ask for deletion too, which is harmless: Qt
        // accepts repeated deleteLater calls on one object.
        onboardingWindowController_ = nullptr;
        controller->close();
        controller->deleteLater();
    }
    refreshMonitoringState();
}

// The result says whether the request to quit was accepted, not whether the application has ended.
// The offender is looked up again among the running applications, since the list it came from may
// be out of date.
bool AppState::quitOffenderApp(const ProcessOffender& offender, bool force) {
    if (!offender.canTerminateApplication() || !runningApplications_) {
        return false;
    }
    const auto application = runningApplication(offender);
    if (!application || application->processIdentifier == QCoreApplication::applicationPid()) {
        return false; // gone, or this program itself: nothing is written
    }
    const bool accepted =
        force ? runningApplications_->forceTerminate(*application) : runningApplications_->terminate(*application);
    log(accepted ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
        force ? DiagnosticLogMessages::forceQuitRequestedForOffenderApp
              : DiagnosticLogMessages::quitRequestedForOffenderApp,
        {{"name", offender.displayName()},
         {"bundle", offender.bundleIdentifier().value_or("unknown")},
         {"success", accepted ? "true" : "false"}});
    // The next cycle samples the consumers, so the list shows what is left.
    nextProcessOffenderSampleDate_ = distantPast;
    return accepted;
}

std::optional<RunningApplication> AppState::runningApplication(const ProcessOffender& offender) const {
    if (!runningApplications_) {
        return std::nullopt;
    }
    return runningApplication(runningApplications_->runningApplications(), offender);
}

// Searches the whole list by bundle identifier before trying any path, so an identifier match in
// third place wins over a path match in first place. Among several equal matches the first one is
// taken. An offender without an identifier or a path skips that search, so two missing values are
// not treated as a match.
std::optional<RunningApplication> AppState::runningApplication(const std::vector<RunningApplication>& applications,
                                                               const ProcessOffender& offender) {
    if (const auto& identifier = offender.bundleIdentifier()) {
        for (const auto& application : applications) {
            if (application.bundleIdentifier == identifier) {
                return application;
            }
        }
    }
    if (const auto& path = offender.appBundlePath()) {
        for (const auto& application : applications) {
            if (application.bundlePath == path) {
                return application;
            }
        }
    }
    return std::nullopt;
}

std::string_view AppState::loginItemStatusDescription(LoginItemStatus status) {
    switch (status) {
    case LoginItemStatus::notRegistered:
        return "Off";
    case LoginItemStatus::enabled:
        return "On";
    case LoginItemStatus::requiresApproval:
        return "Needs approval";
    case LoginItemStatus::notFound:
        return "Unavailable";
    case LoginItemStatus::unknown:
        return "Unknown";
    }
    // Reached only by a value outside the enumerators. With no default branch in the switch,
    // compilers can warn when a new status is added without a text.
    return "Unknown";
}

void AppState::setLaunchAtLogin(bool enabled) {
    if (loginItem_) {
        // Either call returns an error only on failure, so a filled optional means the change did
        // not happen. Success clears the feedback left by an earlier failure.
        if (const auto error = enabled ? loginItem_->registerItem() : loginItem_->unregisterItem()) {
            publishLaunchAtLoginFeedback(error->localizedDescription);
            log(DiagnosticLogLevel::error, DiagnosticLogCategory::settings,
                DiagnosticLogMessages::launchAtLoginUpdateFailed,
                {{"error", DiagnosticLogService::errorSummary(*error)}});
        } else {
            publishLaunchAtLoginFeedback(std::nullopt);
            log(DiagnosticLogLevel::info, DiagnosticLogCategory::settings,
                enabled ? DiagnosticLogMessages::launchAtLoginEnabled : DiagnosticLogMessages::launchAtLoginDisabled);
        }
    }
    // The status is read back from the login item rather than taken from the requested value, so
    // after a failure or a pending approval the interface shows what is really in force.
    refreshLaunchAtLoginStatus();
}

// Only the enabled status counts as on. With requiresApproval the switch is published as off, next
// to the text "Needs approval".
void AppState::refreshLaunchAtLoginStatus() {
    const LoginItemStatus status = loginItem_ ? loginItem_->status() : LoginItemStatus::notRegistered;
    publishLaunchAtLoginStatus(status == LoginItemStatus::enabled, std::string(loginItemStatusDescription(status)));
}

SavePanelRequest AppState::diagnosticExportSavePanelRequest(Date now) {
    return {"Export Diagnostic Logs", DiagnosticLogService::defaultExportFileName(now), "JSON", {"json"}, true};
}

// A cancelled panel gives no destination and ends the export without a message. A failed export is
// logged and leaves the success flag alone; only a completed one raises it.
void AppState::exportDiagnosticLogs() {
    if (!settings_.diagnosticLogsEnabled || !savePanel_) {
        return;
    }
    QPointer<AppState> self(this);
    const auto destination = savePanel_->run(diagnosticExportSavePanelRequest(scheduler_.now()));
    // The panel ran its own event loop: the coordinator or the preference may have gone meanwhile.
    if (!self || !destination || !settings_.diagnosticLogsEnabled) {
        return;
    }
    const auto context = DiagnosticExportContext::current(currentSettings(), launchAtLoginStatusDescription_,
                                                          hardwareProfile_.modelIdentifier);
    if (const auto error = diagnosticLogService_.exportDiagnostics(*destination, context)) {
        log(DiagnosticLogLevel::error, DiagnosticLogCategory::settings,
            DiagnosticLogMessages::diagnosticLogsExportFailed, {{"error", DiagnosticLogService::errorSummary(*error)}});
        return;
    }
    markDiagnosticExportSucceeded();
}

void AppState::markDiagnosticExportSucceeded() {
    // Each export takes a new number, and a waiting task clears the flag only if its number is
    // still the latest. With exports at 0 and 1 seconds as tasks 1 and 2, task 1 wakes at 2.5
    // seconds, sees 2 and leaves; task 2 clears the flag at 3.5 seconds.
    const std::uint64_t task = ++diagnosticExportStatusTask_;
    publishDiagnosticExportSucceeded(true);
    post([task](AppState& state) { detach(state.diagnosticExportStatusTask(task)); });
}

QCoro::Task<> AppState::diagnosticExportStatusTask(std::uint64_t task) {
    QPointer<AppState> self(this);
    co_await scheduler_.sleep(seconds(2.5));
    // A later export or clearing the flag cancels this task.
    if (!self || task != diagnosticExportStatusTask_) {
        co_return;
    }
    publishDiagnosticExportSucceeded(false);
}

void AppState::clearDiagnosticExportStatus() {
    // Makes the number of any waiting task stale, so it ends without publishing after its sleep.
    ++diagnosticExportStatusTask_;
    publishDiagnosticExportSucceeded(false);
}

void AppState::resetSettingsToDefaults() {
    settingsStore_->save(AppSettings::defaultValue);
    apply(AppSettings::defaultValue);
    const LoginItemStatus status = loginItem_ ? loginItem_->status() : LoginItemStatus::notRegistered;
    // The login item is registered apart from the saved settings, so saving the defaults does not
    // turn it off. An entry still waiting for approval is removed as well, or approving it later
    // would switch launching at login back on.
    if (status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval) {
        setLaunchAtLogin(false);
    } else {
        refreshLaunchAtLoginStatus();
    }
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::settings, DiagnosticLogMessages::settingsResetToDefaults);
}

void AppState::checkForAppUpdates() {
    updateService_->checkForAppUpdates(
        diagnosticLogService_,
        [] {
            // Nothing to raise: the updater shows its own dialog above other windows.
        },
        [this] { openURL(ProductInfo::siteURL("/releases")); });
}

void AppState::openURL(const QUrl& url) {
    if (url.isEmpty() || !url.isValid()) {
        return;
    }
    urlOpener_.open(url);
}

} // namespace torrivane
