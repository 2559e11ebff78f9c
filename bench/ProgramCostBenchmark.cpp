// What the whole program costs while it runs.
#include <time.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "app/AppState.h"
#include "assistant/ThermalHistoryFile.h"
#include "platform/AtomicFile.h"
#include "support/MachineCoordinator.h"
#include "support/TemporaryDirectory.h"

namespace {

using namespace torrivane;
using bench::machineProcesses;
using bench::threadSeconds;

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Resident memory of this process in MB, from /proc/self/status.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// A full hour of history ending at `now`, one sample every 5 s.
void writeFullHistory(const std::filesystem::path& file, Date now) {
    ThermalHistoryEnvelope envelope;
    for (int index = 719; index >= 0; --index) {
        ThermalHistoryContextFlags flags;
        flags.isExternalPowerConnected = true;
        envelope.samples.emplace_back(now - std::chrono::duration<double>(5.0 * (index + 1)), ThermalLevel::fair, 45,
                                      20.0, 61.5, "Application " + std::to_string(index % 40),
                                      "org.example.application" + std::to_string(index % 40), flags);
    }
    AtomicFile::write(file, ThermalHistoryFile::encode(envelope));
}

// A diagnostic buffer near its cap, as a week of level changes leaves it.
void writeFullDiagnosticBuffer(const std::filesystem::path& file, Date now) {
    const DiagnosticLogMetadata metadata = {{"level", "serious"},    {"score", "72"},        {"dataSource", "sensors"},
                                            {"systemState", "fair"}, {"pressureLevel", "2"}, {"trend", "rising"}};
    std::vector<DiagnosticLogEvent> events;
    std::size_t bytes = 2;
    for (int index = 0; bytes < DiagnosticLogService::maximumBufferBytes - 4096; ++index) {
        events.push_back({QUuid::createUuid(), now - std::chrono::duration<double>(500'000 - index * 40),
                          DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
                          std::string(DiagnosticLogMessages::thermalLevelChanged), metadata});
        bytes += DiagnosticLogService::encodedBuffer({events.back()}).size();
    }
    AtomicFile::write(file, DiagnosticLogService::encodedBuffer(events));
}

// The program as it runs all day, in virtual time: the coordinator with the
// real readers (this machine's /proc, a laptop's fixture /sys for heat,
// displays and power), a full hour of history on file and a full diagnostic
// buffer. The first argument picks the fixture: 0 a cool laptop (level
// normal: a cycle every 2 s, consumers every 8 s), 1 one at its critical trip
// (a hot level: 5 cycles a second, consumers every 3 s). Reports the CPU time of
// all threads per virtual second as a share of one core, the main thread's
// time per cycle and its longest step, resident memory, and the ratio of a
// cycle's CPU time to the process sweep alone, measured in the same run.
void BM_ProgramCost(benchmark::State& benchmarkState) {
    bench::ensureApplication();

    const char* const fixture = benchmarkState.range(0) == 0 ? "cool" : "critical";
    const std::filesystem::path sys = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "intel-laptop" / fixture;
    testing::TemporaryDirectory folder;
    testing::ManualScheduler scheduler(currentDate());
    writeFullHistory(folder.path() / "thermal-history.plist", scheduler.now());
    writeFullDiagnosticBuffer(folder.path() / "logs" / DiagnosticLogService::bufferFileName, scheduler.now());
    const double residentBefore = residentMegabytes();

    bench::MachineCoordinator coordinator(sys, folder.path(), scheduler);
    AppState& state = coordinator.state;
    int highestLevel = 0;
    QObject::connect(&state, &AppModel::thermalSnapshotChanged, [&highestLevel](const ThermalSnapshot& snapshot) {
        highestLevel = std::max(highestLevel, static_cast<int>(toRawValue(snapshot.level)));
    });
    state.setShowProcessOffenders(true);
    state.setHistoryEnabled(true);
    scheduler.runDue();
    scheduler.advance(std::chrono::seconds(10)); // start-up done, consumers collected
    const double residentAfterStart = residentMegabytes();

    // The reference: the consumer engine's sample alone, on its own engine.
    ProcessOffenderEngine sweepEngine(machineProcesses());
    const ProcessOffenderConfiguration configuration = state.makeProcessOffenderConfiguration(std::nullopt);
    sweepEngine.sample(configuration, currentDate());
    double sweepSeconds = 0;
    int sweeps = 0;

    constexpr double virtualSeconds = 600; // ten minutes
    double processTotal = 0;
    double mainThreadTotal = 0;
    double longestStep = 0;
    int cycles = 0;
    for (auto _ : benchmarkState) {
        const Date end = scheduler.now() + std::chrono::duration<double>(virtualSeconds);
        const double processStart = processSeconds();
        while (scheduler.now() < end) {
            const double threadStart = threadSeconds();
            scheduler.advance(scheduler.nextDelay().value_or(std::chrono::seconds(1)));
            const double step = threadSeconds() - threadStart;
            mainThreadTotal += step;
            longestStep = std::max(longestStep, step);
            ++cycles;
        }
        processTotal += processSeconds() - processStart;
        for (int index = 0; index < 5; ++index) {
            const double sweepStart = processSeconds();
            benchmark::DoNotOptimize(sweepEngine.sample(configuration, currentDate()));
            sweepSeconds += processSeconds() - sweepStart;
            ++sweeps;
        }
    }
    const double elapsed = virtualSeconds * static_cast<double>(benchmarkState.iterations());
    benchmarkState.counters["highest_level"] = highestLevel;
    benchmarkState.counters["core_percent"] = processTotal / elapsed * 100;
    benchmarkState.counters["main_thread_percent"] = mainThreadTotal / elapsed * 100;
    benchmarkState.counters["cycles"] = cycles;
    benchmarkState.counters["cpu_per_cycle_us"] = processTotal / cycles * 1e6;
    benchmarkState.counters["main_per_cycle_us"] = mainThreadTotal / cycles * 1e6;
    benchmarkState.counters["longest_main_ms"] = longestStep * 1e3;
    benchmarkState.counters["cycle_per_sweep"] = (processTotal / cycles) / (sweepSeconds / sweeps);
    benchmarkState.counters["rss_start_mb"] = residentAfterStart;
    benchmarkState.counters["rss_growth_mb"] = residentMegabytes() - residentAfterStart;
    benchmarkState.counters["rss_files_mb"] = residentAfterStart - residentBefore;
    state.stopThermalMonitoring();
    scheduler.advance(std::chrono::seconds(10));
}

BENCHMARK(BM_ProgramCost)->ArgName("hot")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
