// One diagnostic event logged with a buffer near its 5 MiB cap, the buffer
// reloaded when logging is switched on, and the buffer exported: the time the
// caller waits, on its own thread, as a ratio of encoding that one event alone
// (the least any log can do), measured in the same run.
#include <time.h>

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "app/DiagnosticLogService.h"
#include "support/InMemoryUserDefaults.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace {

using namespace torrivane;

// Reads the CPU clock of the calling thread, so a difference of two readings leaves out time spent
// asleep and work done on other threads. Both readings of a pair must come from the same thread.
// Seconds and nanoseconds are joined: 2 s and 500,000,000 ns give 2.5.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Stored, reference and logged events share this metadata, so the ratios compare events with the
// same payload.
const DiagnosticLogMetadata levelChange = {{"level", "serious"},    {"score", "72"},        {"dataSource", "sensors"},
                                           {"systemState", "fair"}, {"pressureLevel", "2"}, {"trend", "rising"}};

// A stored buffer just under the cap: thermal level changes, as a week of
// monitoring leaves them.
std::string fullBuffer(Date now) {
    std::vector<DiagnosticLogEvent> events;
    std::size_t bytes = 2;
    // Stops once the summed sizes come within 4096 bytes of the cap, which leaves a little room
    // for the events the benchmarks add.
    for (int index = 0; bytes < DiagnosticLogService::maximumBufferBytes - 4096; ++index) {
        // Times run forward from 500,000 s before `now` in steps of 50 s: index 0 lies 500,000 s
        // back, index 100 lies 495,000 s back.
        events.push_back({QUuid::createUuid(), dateFromSecondsSince1970(secondsSince1970(now) - 500'000 + index * 50),
                          DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
                          std::string(DiagnosticLogMessages::thermalLevelChanged), levelChange});
        // Sizes only the newest event. Encoding the whole vector at each step would make building
        // the buffer quadratic.
        bytes += DiagnosticLogService::encodedBuffer({events.back()}).size();
    }
    return DiagnosticLogService::encodedBuffer(events);
}

// Gives the mean CPU time of encoding a buffer that holds a single event, the divisor of each
// `vs_encoding_one_event` counter. The event is built before the clock starts, so only the
// encoding counts.
double referenceSeconds(Date now) {
    const std::vector<DiagnosticLogEvent> one = {
        {QUuid::createUuid(), now, DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
         std::string(DiagnosticLogMessages::thermalLevelChanged), levelChange}};
    // Spreads the cost of the two clock readings over 200 encodings, as one encoding alone is
    // short.
    constexpr int repetitions = 200;
    const double start = threadSeconds();
    for (int index = 0; index < repetitions; ++index) {
        benchmark::DoNotOptimize(DiagnosticLogService::encodedBuffer(one));
    }
    return (threadSeconds() - start) / repetitions;
}

// Holds what a service works on: the folder with the stored buffer, the settings, the system log
// and the clock. The service's clock callback captures `this`, so a fixture must stay in place and
// outlive its services; the benchmarks declare it first for that reason.
struct Fixture {
    testing::TemporaryDirectory directory;
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
    // The clock the service sees. It stands still unless a benchmark moves it.
    Date now = currentDate();

    // The full buffer is on disk before any service exists, in the same folder that service()
    // hands over.
    Fixture() { directory.write("Torrivane/diagnostic-events.json", fullBuffer(now)); }
    // Returns a service that is not yet switched on; the caller runs configure(true), inside or
    // outside its own measure.
    std::unique_ptr<DiagnosticLogService> service() {
        return std::make_unique<DiagnosticLogService>(defaults, directory.path() / "Torrivane", systemLog,
                                                      [this] { return now; });
    }
};

// Measures log() alone: switching on comes before the loop and the flush after it, so neither
// enters `waited`.
void BM_LogWithAFullBuffer(benchmark::State& state) {
    Fixture fixture;
    auto service = fixture.service();
    service->configure(true);
    const double reference = referenceSeconds(fixture.now);
    double waited = 0;
    double longest = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        service->log(DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal,
                     DiagnosticLogMessages::thermalLevelChanged, levelChange);
        const double spent = threadSeconds() - start;
        waited += spent;
        // The mean hides a rare slow call, so the worst single one is kept as well.
        longest = std::max(longest, spent);
        // Moves the service's clock on by one second, so successive events carry different times.
        fixture.now += std::chrono::duration<double>(1);
    }
    service->flush();
    // For example, 0.003 s waited over 300 events is 10 µs each; with a reference of 5 µs the
    // ratio is 2.
    const double perEvent = waited / static_cast<double>(state.iterations());
    state.counters["events"] = static_cast<double>(service->events().size());
    state.counters["caller_cpu_us"] = perEvent * 1e6;
    state.counters["longest_us"] = longest * 1e6;
    state.counters["vs_encoding_one_event"] = perEvent / reference;
}
BENCHMARK(BM_LogWithAFullBuffer)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Measures configure(true) on a new service in each iteration, because a service that is already
// on would not repeat the switch.
void BM_SwitchOnWithAFullBuffer(benchmark::State& state) {
    Fixture fixture;
    const double reference = referenceSeconds(fixture.now);
    double waited = 0;
    for (auto _ : state) {
        auto service = fixture.service();
        const double start = threadSeconds();
        service->configure(true);
        waited += threadSeconds() - start;
        // Pausing affects only the library's own timer; `waited` has already been taken from the
        // thread clock.
        state.PauseTiming();
        service.reset(); // writes what is pending, outside the measure
        // Puts a full buffer back, so each iteration starts from the same amount of stored data
        // whatever the last service wrote.
        fixture.directory.write("Torrivane/diagnostic-events.json", fullBuffer(fixture.now));
        state.ResumeTiming();
    }
    const double perSwitch = waited / static_cast<double>(state.iterations());
    state.counters["caller_cpu_ms"] = perSwitch * 1e3;
    state.counters["vs_encoding_one_event"] = perSwitch / reference;
}
BENCHMARK(BM_SwitchOnWithAFullBuffer)->Iterations(5)->Unit(benchmark::kMillisecond);

// Measures repeated exports from one service that is already switched on. All go to the same path,
// so from the second on the destination may already exist.
void BM_ExportWithAFullBuffer(benchmark::State& state) {
    Fixture fixture;
    auto service = fixture.service();
    service->configure(true);
    const double reference = referenceSeconds(fixture.now);
    // Lies beside the service's folder, not in it, so exporting leaves the stored buffer alone.
    const auto destination = fixture.directory.path() / "export.json";
    double waited = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(service->exportDiagnostics(destination, DiagnosticExportContext{}));
        waited += threadSeconds() - start;
    }
    const double perExport = waited / static_cast<double>(state.iterations());
    // A single reading of the events, timed after the exports and kept out of `waited`; it is one
    // sample, not a mean.
    const double readStart = threadSeconds();
    benchmark::DoNotOptimize(service->events());
    state.counters["reading_events_ms"] = (threadSeconds() - readStart) * 1e3;
    state.counters["caller_cpu_ms"] = perExport * 1e3;
    state.counters["vs_encoding_one_event"] = perExport / reference;
}
BENCHMARK(BM_ExportWithAFullBuffer)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
