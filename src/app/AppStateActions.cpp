// What the interfaces ask of the coordinator.
#include <QCoroFuture>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "app/ProductInfo.h"

namespace torrivane {

void AppState::setPaused(bool paused) {
    if (!legalTermsAccepted_) {
        setIsPaused(false);
        return;
    }
    setIsPaused(paused);
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::app,
        paused ? DiagnosticLogMessages::monitoringPausedByUser : DiagnosticLogMessages::monitoringResumedByUser);
}

void AppState::refreshProcessOffendersNow() {
    if (!legalTermsAccepted_ || isPaused_ || !settings_.showProcessOffenders) {
        return;
    }
    post([](AppState& state) { detach(state.refreshProcessOffendersTwice()); });
}

QCoro::Task<> AppState::refreshProcessOffendersTwice() {
    QPointer<AppState> self(this);
    Scheduler& scheduler = scheduler_;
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

QCoro::Task<> AppState::refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) {
    QPointer<AppState> self(this);
    if (!settings_.showProcessOffenders) {
        publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
        co_return;
    }
    const Date now = scheduler_.now();
    // The level of the snapshot published when the sample returns sets the next due date.
    const bool published =
        co_await sampleProcessOffenders(monitoringGeneration_, std::move(pinnedOffenderID), now, std::nullopt);
    if (self && published) {
        refreshRecommendations(now);
    }
}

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

void AppState::showOnboarding() {
    if (AppWindowController* controller = windowController(
            onboardingWindowController_, &AppWindowControllerFactory::makeOnboardingWindowController)) {
        controller->show();
    }
    startHardwareCheckIfNeeded();
}

AppWindowController* AppState::windowController(QPointer<AppWindowController>& controller,
                                                AppWindowController* (AppWindowControllerFactory::*make)(AppModel&)) {
    if (!controller && windowControllerFactory_) {
        controller = (windowControllerFactory_->*make)(*this);
        connect(controller, &AppWindowController::windowClosed, this,
                [this, closed = controller] { dropWindowController(closed); });
    }
    return controller;
}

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
    controller->deleteLater();
}

void AppState::startHardwareCheckIfNeeded() {
    if (didStartHardwareCheck_ || onboardingState_.hasCompletedHardwareCheck) {
        return;
    }
    didStartHardwareCheck_ = true;
    publishOnboardingState(OnboardingState{OnboardingStep::hardwareCheck, HardwareCheckStatus::checking(),
                                           onboardingState_.showsHardwareDetails,
                                           onboardingState_.hasCompletedHardwareCheck});
    post([](AppState& coordinator) { detach(coordinator.hardwareCheckTask()); });
}

QCoro::Task<> AppState::hardwareCheckTask() {
    QPointer<AppState> self(this);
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

void AppState::runHardwareCheck() {
    applyHardwareStatus(detectHardwareStatus());
}

void AppState::applyHardwareStatus(const HardwareCheckStatus& status) {
    const OnboardingStep step = status.kind() == HardwareCheckStatus::Kind::supported ? OnboardingStep::legalTerms
                                                                                      : OnboardingStep::hardwareCheck;
    publishOnboardingState(OnboardingState{step, status, onboardingState_.showsHardwareDetails, true});
}

void AppState::setShowsHardwareDetails(bool shows) {
    OnboardingState state = onboardingState_;
    state.showsHardwareDetails = shows;
    publishOnboardingState(state);
}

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
    publishLegalTermsAccepted(true);
    defaults_.set(legalAcceptedKey, true);
    refreshRouteAndMonitoring();
}

void AppState::refreshRouteAndMonitoring() {
    publishRoute(legalTermsAccepted_ ? AppRoute::settings : AppRoute::onboarding);
    if (legalTermsAccepted_ && onboardingWindowController_) {
        AppWindowController* controller = onboardingWindowController_;
        onboardingWindowController_ = nullptr;
        controller->close();
        controller->deleteLater();
    }
    refreshMonitoringState();
}

bool AppState::quitOffenderApp(const ProcessOffender&, bool) {
    return false; // minimal until the running-applications layer exists
}

void AppState::setLaunchAtLogin(bool) {
    refreshLaunchAtLoginStatus(); // minimal until the autostart layer exists
}

void AppState::refreshLaunchAtLoginStatus() {
    publishLaunchAtLoginStatus(false, "Off"); // minimal until the autostart layer exists
}

void AppState::exportDiagnosticLogs() {
    // minimal until the export and its save panel exist
}

void AppState::markDiagnosticExportSucceeded() {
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
    ++diagnosticExportStatusTask_;
    publishDiagnosticExportSucceeded(false);
}

void AppState::resetSettingsToDefaults() {
    // minimal: the login item is not touched until the autostart layer exists
    settingsStore_->save(AppSettings::defaultValue);
    apply(AppSettings::defaultValue);
    refreshLaunchAtLoginStatus();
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
