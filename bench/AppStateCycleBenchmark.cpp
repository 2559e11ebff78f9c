// One whole monitoring cycle of the coordinator with the real readers: this
// machine's /proc for the processes and the machine CPU, a throttling laptop's
// fixture /sys for heat, displays and power. Each cycle samples the consumers
// and records history, as the cycles that do the most work. Reports the
// main thread's CPU time and the total time per cycle, each as a ratio of the
// process sweep alone (the consumer engine's sample), measured in the same run.
#include <time.h>

#include <benchmark/benchmark.h>
#include <chrono>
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
#include "platform/linux/StandInUpdater.h"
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
#include "support/TemporaryDirectory.h"

namespace {

using namespace torrivane;

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<SystemProcessCPUProvider> machineProcesses() {
    return std::make_shared<SystemProcessCPUProvider>(std::make_shared<ProcfsProcessTable>("/"),
                                                      std::make_shared<LinuxApplicationDirectory>("/"));
}

class NoCenter final : public NotificationCenter {
public:
    void setDelegate(NotificationCenterDelegate*) override {}
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::denied;
    }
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

void BM_WholeCycle(benchmark::State& benchmarkState) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    const std::filesystem::path sys = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "intel-laptop" / "throttling";
    testing::TemporaryDirectory folder;
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
    testing::ManualScheduler scheduler;
    DiagnosticLogService logService(defaults, folder.path() / "logs", systemLog);
    NoCenter center;
    SystemNotificationService notifications(center);
    NoIdentity identity;
    NoBrowser browser;
    ThermalPressureNotifySource pressureSource(sys);
    ThermalZoneThermalStateSource stateSource(sys);
    DarwinThermalPressureReader reader(pressureSource, systemLog);
    HwmonTemperatureEventSystem hwmon(sys);

    defaults.set(AppState::legalAcceptedKey, true);
    AppState state(AppStateDependencies{
        .defaults = defaults,
        .thermalEngine = std::make_shared<ThermalEngine>(std::make_shared<ExperimentalSensorTemperatureProvider>(hwmon),
                                                         SystemThermalStateProvider(stateSource, reader)),
        .systemContextEngine = std::make_shared<SystemContextEngine>(
            std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>(sys)),
            std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(sys),
                                                         std::make_shared<PlatformProfileLowPowerMode>(sys)),
            ThermalLevel::serious, 120),
        .processOffenderEngine = std::make_shared<ProcessOffenderEngine>(machineProcesses()),
        .globalCPUUsageMonitor = std::make_shared<GlobalCPUUsageMonitor>(
            std::make_shared<DarwinSystemCPUTimeProvider>(std::make_shared<ProcStatHostCPUStatistics>("/"))),
        .thermalHistoryStore = std::make_shared<ThermalHistoryStore>(folder.path() / "thermal-history.plist"),
        .systemNotificationService = notifications,
        .diagnosticLogService = logService,
        .systemControl = identity,
        .scheduler = scheduler,
        .urlOpener = browser,
    });
    // The settle step lets the engines finish and delivers their results.
    scheduler.settle = [&state] {
        for (int round = 0; round < 16; ++round) {
            state.waitForEngineWork();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    scheduler.runDue();
    scheduler.advance(std::chrono::seconds(3)); // past the first, collecting samples

    // The reference: the consumer engine's sample alone, on its own engine.
    ProcessOffenderEngine sweepEngine(machineProcesses());
    const ProcessOffenderConfiguration configuration = state.makeProcessOffenderConfiguration(std::nullopt);
    sweepEngine.sample(configuration, currentDate());

    double sweepTotal = 0;
    double mainThreadTotal = 0;
    double cycleTotal = 0;
    for (auto _ : benchmarkState) {
        const double sweepStart = wallSeconds();
        benchmark::DoNotOptimize(sweepEngine.sample(configuration, currentDate()));
        sweepTotal += wallSeconds() - sweepStart;

        state.setShowProcessOffenders(true); // consumers due at once
        state.setHistoryEnabled(true);       // a record due at once
        const double threadStart = threadSeconds();
        const double cycleStart = wallSeconds();
        scheduler.advance(scheduler.nextDelay().value_or(Scheduler::Duration::zero()));
        cycleTotal += wallSeconds() - cycleStart;
        mainThreadTotal += threadSeconds() - threadStart;
    }
    const double count = static_cast<double>(benchmarkState.iterations());
    benchmarkState.counters["sweep_us"] = sweepTotal / count * 1e6;
    benchmarkState.counters["cycle_us"] = cycleTotal / count * 1e6;
    benchmarkState.counters["main_thread_us"] = mainThreadTotal / count * 1e6;
    benchmarkState.counters["cycle_per_sweep"] = cycleTotal / sweepTotal;
    benchmarkState.counters["main_thread_per_sweep"] = mainThreadTotal / sweepTotal;
    state.stopThermalMonitoring();
    scheduler.advance(std::chrono::seconds(10));
}

BENCHMARK(BM_WholeCycle)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

} // namespace
