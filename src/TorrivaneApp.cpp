/*
 * Wires the whole program together in one constructor. Readers of the Linux system are wrapped in
 * sensing providers, the providers in engines, and the engines go with the history store and the
 * services to AppState. The status item is then built on top of AppState, and a detached coroutine
 * makes the onboarding decision after a short delay. Much of what AppState receives is a reference
 * or raw pointer to a member of this class, so the declaration order in the header decides what
 * outlives what.
 */
#include "TorrivaneApp.h"

#include <utility>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "app/SystemNotificationService.h"
#include "menubar/StatusItemBackends.h"
#include "menubar/StatusItemController.h"
#include "platform/PlatformSources.h"
#include "platform/linux/DrmDisplayList.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "platform/linux/dbus/DBusNotificationCenter.h"
#include "sensing/DarwinSystemCPUTimeProvider.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"
#include "sensing/SystemProcessCPUProvider.h"

namespace torrivane {
namespace {

// Sustained pressure: serious or above for two minutes.
constexpr ThermalLevel sustainedMinimumLevel = ThermalLevel::serious;
constexpr double sustainedMinimumDuration = 120;
// 3600 seconds are 60 minutes, the same as the default of historyDurationMinutes in AppSettings.
constexpr double historyDuration = 3600;
constexpr double maximumAttributionGap = 300;

} // namespace

// Members are built in the order the header declares them, not the order written here. The factory
// takes the address of icons_, which is declared before it.
TorrivaneApp::TorrivaneApp(Scheduler& scheduler)
    : scheduler_(scheduler), windowControllerFactory_(scheduler, &icons_),
      runningApplications_(ProcfsRunningApplications::forThisProgram()),
      loginItem_(AutostartLoginItem::forThisProgram()) {
    UserDefaults& defaults = standardUserDefaults();
    auto thermalEngine = std::make_shared<ThermalEngine>(std::make_shared<ExperimentalSensorTemperatureProvider>());
    auto systemContextEngine = std::make_shared<SystemContextEngine>(
        std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>()),
        std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(),
                                                     std::make_shared<PlatformProfileLowPowerMode>()),
        sustainedMinimumLevel, sustainedMinimumDuration);
    auto processOffenderEngine = std::make_shared<ProcessOffenderEngine>(std::make_shared<SystemProcessCPUProvider>(
        std::make_shared<ProcfsProcessTable>(), std::make_shared<LinuxApplicationDirectory>()));
    auto globalCPUUsageMonitor = std::make_shared<GlobalCPUUsageMonitor>(
        std::make_shared<DarwinSystemCPUTimeProvider>(std::make_shared<ProcStatHostCPUStatistics>()));
    auto thermalHistoryStore = std::make_shared<ThermalHistoryStore>(std::nullopt, GregorianCalendar::current(),
                                                                     historyDuration, maximumAttributionGap);
    // Without a notification service on the bus the centre reports itself
    // unavailable and the program runs without notifications.
    notificationCenter_ = std::make_unique<DBusNotificationCenter>();
    // The service is given a reference to the centre, so the centre is made first. It is also
    // declared first, and so is destroyed after the service.
    systemNotificationService_ = std::make_unique<SystemNotificationService>(*notificationCenter_);

    // The engines and the history store are moved in, so this class keeps no pointer to them. The
    // members passed by reference or address are declared before appState_ and are still alive
    // while it is destroyed. Designated initialisers must follow the field order of
    // AppStateDependencies.
    appState_ = std::make_unique<AppState>(AppStateDependencies{
        .defaults = defaults,
        .thermalEngine = std::move(thermalEngine),
        .systemContextEngine = std::move(systemContextEngine),
        .processOffenderEngine = std::move(processOffenderEngine),
        .globalCPUUsageMonitor = std::move(globalCPUUsageMonitor),
        .thermalHistoryStore = std::move(thermalHistoryStore),
        .systemNotificationService = *systemNotificationService_,
        .diagnosticLogService = DiagnosticLogService::shared(),
        .systemControl = systemControl_,
        .scheduler = scheduler_,
        .urlOpener = urlOpener_,
        .windowControllerFactory = &windowControllerFactory_,
        .runningApplications = runningApplications_.get(),
        // Starts this program by its absolute path: the installed one once installed.
        .loginItem = loginItem_.get(),
        .savePanel = &savePanel_,
    });

    // An item of the desktop's panel where a watcher shows items, else a window of our own.
    statusItemBackend_ = makeStatusItemBackend();
    StatusItemController::Options options;
    // The same icon source also serves the window controllers.
    options.icons = &icons_;
    statusItemController_ =
        std::make_unique<StatusItemController>(*appState_, scheduler_, *statusItemBackend_, std::move(options));

    // Nobody awaits this task, so it can still be sleeping when the AppState is destroyed. The
    // QPointer turns null in that case.
    detach(launchTask(QPointer<AppModel>(appState_.get()), scheduler_));
}

// Defined here because the header only forward-declares several of the owned types, and unique_ptr
// needs them complete to delete them. Destruction runs backwards: controller, backend, AppState,
// then the notification service and its centre.
TorrivaneApp::~TorrivaneApp() = default;

// The QPointer is taken by value, so the coroutine keeps its own copy across the wait. The
// scheduler is only a reference and has to outlive the sleep.
QCoro::Task<> TorrivaneApp::launchTask(QPointer<AppModel> model, Scheduler& scheduler) {
    co_await scheduler.sleep(launchDelay);
    // Both conditions are read after the wait, so terms accepted in the meantime open nothing.
    if (model && !model->legalTermsAccepted()) {
        model->showOnboarding();
    }
}

} // namespace torrivane
