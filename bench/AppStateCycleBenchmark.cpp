// One whole monitoring cycle of the coordinator with the real readers: this
// machine's /proc for the processes and the machine CPU, a throttling laptop's
// fixture /sys for heat, displays and power. Each cycle samples the consumers
// and records history, as the cycles that do the most work. Reports the
// main thread's CPU time and the total time per cycle, each as a ratio of the
// process sweep alone (the consumer engine's sample), measured in the same run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>

#include "support/MachineCoordinator.h"
#include "support/TemporaryDirectory.h"

namespace {

using namespace torrivane;
using bench::machineProcesses;
using bench::threadSeconds;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_WholeCycle(benchmark::State& benchmarkState) {
    bench::ensureApplication();
    const std::filesystem::path sys = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "intel-laptop" / "throttling";
    testing::TemporaryDirectory folder;
    testing::ManualScheduler scheduler;
    bench::MachineCoordinator coordinator(sys, folder.path(), scheduler);
    AppState& state = coordinator.state;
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
