/*
 * Connects an AppState to engines that read the live /proc and the given sys folder, and ties it
 * to a scheduler the caller owns. The constructor builds the services first and the coordinator
 * last, then gives the scheduler a settle step that waits for the engines and pumps Qt's events.
 * ensureApplication has to run before that step, since Qt delivers events through the application
 * object.
 */
#pragma once

// The coordinator as the program builds it, with the real readers: this
// machine's /proc for the processes and the machine CPU, a fixture /sys for
// heat, displays and power; stand-ins only for what a benchmark must not
// touch (notifications, the browser, the machine identity). Time is virtual.
#include <time.h>

#include <filesystem>
#include <memory>

#include <QCoreApplication>

#include "app/AppState.h"
#include "platform/linux/DrmDisplayList.h"
#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "platform/linux/ThermalPressureNotifySource.h"
#include "platform/linux/ThermalZoneThermalStateSource.h"
#include "sensing/DarwinSystemCPUTimeProvider.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"
#include "sensing/SystemProcessCPUProvider.h"
#include "support/InMemoryUserDefaults.h"
#include "support/ManualScheduler.h"
#include "support/RecordingSystemLog.h"

namespace torrivane::bench {

// CPU time used by the calling thread, so work done on another thread is not counted. Only the
// difference between two calls on the same thread means anything.
inline double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both readers start at "/", whatever sys folder the coordinator is given. Each call builds a new
// provider with its own table and directory.
inline std::shared_ptr<SystemProcessCPUProvider> machineProcesses() {
    return std::make_shared<SystemProcessCPUProvider>(std::make_shared<ProcfsProcessTable>("/"),
                                                      std::make_shared<LinuxApplicationDirectory>("/"));
}

// The one application object the coordinator's tasks need.
inline void ensureApplication() {
    // QCoreApplication keeps references to argc and argv, so these are static as well and are set
    // up before it. A second call finds them built and does nothing.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

class NoCenter final : public NotificationCenter {
public:
    void setDelegate(NotificationCenterDelegate*) override {}
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::denied;
    }
    // An engaged optional holding false: a definite refusal, not a missing answer. No coroutine
    // here awaits anything, so each one finishes without suspending.
    QCoro::Task<std::optional<bool>> requestAuthorization() override { co_return false; }
    QCoro::Task<bool> add(NotificationRequest) override { co_return false; }
};

class NoIdentity final : public SystemControl {
public:
    std::optional<std::string> string(std::string_view) const override { return std::nullopt; }
};

class NoBrowser final : public URLOpener {
public:
    void open(const QUrl&) override {}
};

// Everything the coordinator is handed, kept alive beside it. The terms are
// accepted, so monitoring starts with the first turn of virtual time.
struct MachineCoordinator {
    // The comma expression stores the acceptance flag before dependencies() runs and AppState is
    // constructed; its extra parentheses keep it a single argument. The log's clock and the settle
    // step hold references to scheduler and to this object, so the scheduler must outlive the log
    // service, must not settle once this object is gone, and the object must not be moved.
    MachineCoordinator(const std::filesystem::path& sys, const std::filesystem::path& folder,
                       testing::ManualScheduler& scheduler)
        : logService(defaults, folder / "logs", systemLog, [&scheduler] { return scheduler.now(); }),
          notifications(center), pressureSource(sys), stateSource(sys), reader(pressureSource, systemLog), hwmon(sys),
          state((defaults.set(AppState::legalAcceptedKey, true), dependencies(sys, folder, scheduler))) {
        // The settle step lets the engines finish and delivers their results.
        scheduler.settle = [this] {
            // Delivering a result can start more engine work, which the next round then waits for.
            // The fixed 16 rounds bound the step even if work keeps leading to more work.
            for (int round = 0; round < 16; ++round) {
                state.waitForEngineWork();
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        };
    }

    // Members are initialised in this order: logService needs defaults and systemLog,
    // notifications needs center, and reader needs pressureSource and systemLog. state stays last
    // because dependencies() hands it the members above; it is then also destroyed first, while
    // they still exist.
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
    DiagnosticLogService logService;
    NoCenter center;
    SystemNotificationService notifications;
    NoIdentity identity;
    NoBrowser browser;
    ThermalPressureNotifySource pressureSource;
    ThermalZoneThermalStateSource stateSource;
    DarwinThermalPressureReader reader;
    HwmonTemperatureEventSystem hwmon;
    AppState state;

private:
    // Called while state is being initialised, so it may use only members declared before state.
    // The history file goes into folder, next to the logs, and not into the user's own data.
    AppStateDependencies dependencies(const std::filesystem::path& sys, const std::filesystem::path& folder,
                                      testing::ManualScheduler& scheduler) {
        return AppStateDependencies{
            .defaults = defaults,
            .thermalEngine =
                std::make_shared<ThermalEngine>(std::make_shared<ExperimentalSensorTemperatureProvider>(hwmon),
                                                SystemThermalStateProvider(stateSource, reader)),
            .systemContextEngine = std::make_shared<SystemContextEngine>(
                std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>(sys)),
                std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(sys),
                                                             std::make_shared<PlatformProfileLowPowerMode>(sys)),
                ThermalLevel::serious, 120),
            .processOffenderEngine = std::make_shared<ProcessOffenderEngine>(machineProcesses()),
            .globalCPUUsageMonitor = std::make_shared<GlobalCPUUsageMonitor>(
                std::make_shared<DarwinSystemCPUTimeProvider>(std::make_shared<ProcStatHostCPUStatistics>("/"))),
            .thermalHistoryStore = std::make_shared<ThermalHistoryStore>(folder / "thermal-history.plist"),
            .systemNotificationService = notifications,
            .diagnosticLogService = logService,
            .systemControl = identity,
            .scheduler = scheduler,
            .urlOpener = browser,
        };
    }
};

} // namespace torrivane::bench
