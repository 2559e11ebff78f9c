// One consumer aggregation over 2,000 processes in 200 applications, as a
// busy machine gives it. Reported per process, and as a ratio to a bare pass
// that only looks up each previous reading and computes its share: the work
// no aggregation can avoid.
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sensing/ProcessOffenderAggregator.h"

namespace {

using namespace torrivane;

constexpr int applicationCount = 200;
constexpr int processesPerApplication = 10;
constexpr int processCount = applicationCount * processesPerApplication;

struct Samples {
    ProcessOffenderAggregator::ReadingsByPID previous;
    std::vector<ProcessCPUReading> current;
    ProcessOffenderAggregator::HistoryByOffenderID history;
    Date now = dateFromSecondsSince1970(1'700'000'002);
};

Samples makeSamples() {
    Samples samples;
    const Date before = dateFromSecondsSince1970(1'700'000'000);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1'664'525u + 1'013'904'223u;
        return seed >> 8;
    };
    for (int application = 0; application < applicationCount; ++application) {
        const std::string display = "Application " + std::to_string(application);
        const std::string bundle = "com.example.application" + std::to_string(application);
        for (int index = 0; index < processesPerApplication; ++index) {
            ProcessCPUReading reading;
            reading.processIdentifier = 1000 + application * processesPerApplication + index;
            reading.parentProcessIdentifier = 1;
            reading.userIdentifier = 501;
            reading.name = index == 0 ? display : display + " Helper (Renderer) " + std::to_string(index);
            reading.executablePath = "/Applications/" + display + ".app/Contents/MacOS/" + reading.name;
            reading.appBundlePath = "/Applications/" + display + ".app";
            reading.appBundleIdentifier = bundle;
            reading.appDisplayName = display;
            reading.startedAt = dateFromSecondsSince1970(1'699'990'000 + reading.processIdentifier);
            reading.cumulativeCPUTimeNanoseconds = 50'000'000'000ull + next();
            reading.measuredAt = before;
            samples.previous.emplace(reading.processIdentifier, reading);
            // Clock ticks of 10 ms, as the process list counts them: many equal shares.
            reading.cumulativeCPUTimeNanoseconds += 10'000'000ull * (next() % 40);
            reading.measuredAt = samples.now;
            samples.current.push_back(reading);
        }
        for (int point = 0; point < 47; ++point) {
            samples.history[bundle].emplace_back(dateFromSecondsSince1970(1'699'999'900 + point * 2), point % 7);
        }
    }
    return samples;
}

double referencePass(const Samples& samples) {
    double total = 0;
    for (const auto& reading : samples.current) {
        const auto previous = samples.previous.find(reading.processIdentifier);
        if (previous == samples.previous.end()) {
            continue;
        }
        const double elapsed = (reading.measuredAt - previous->second.measuredAt).count();
        total +=
            static_cast<double>(reading.cumulativeCPUTimeNanoseconds - previous->second.cumulativeCPUTimeNanoseconds) /
            (elapsed * 1e9) * 100.0 / 8;
    }
    return total;
}

void BM_ProcessOffenderAggregation(benchmark::State& state) {
    const Samples samples = makeSamples();
    const ProcessOffenderConfiguration configuration(8, 1, "app.torrivane", 0, 1, std::numeric_limits<int>::max(), 12,
                                                     48, 1.0, "bundle:com.example.application150");
    using Clock = std::chrono::steady_clock;
    Clock::duration aggregationTime{};
    Clock::duration referenceTime{};
    for (auto _ : state) {
        const auto referenceStart = Clock::now();
        benchmark::DoNotOptimize(referencePass(samples));
        const auto aggregationStart = Clock::now();
        auto result =
            ProcessOffenderAggregator(configuration, samples.previous, samples.current, samples.history, samples.now)
                .aggregate();
        benchmark::DoNotOptimize(result);
        const auto end = Clock::now();
        referenceTime += aggregationStart - referenceStart;
        aggregationTime += end - aggregationStart;
        state.SetIterationTime(std::chrono::duration<double>(end - aggregationStart).count());
    }
    const double aggregationSeconds = std::chrono::duration<double>(aggregationTime).count();
    const double referenceSeconds = std::chrono::duration<double>(referenceTime).count();
    state.counters["processes"] = processCount;
    state.counters["ns_per_process"] =
        aggregationSeconds * 1e9 / (static_cast<double>(state.iterations()) * processCount);
    state.counters["ratio_to_reference"] = referenceSeconds > 0 ? aggregationSeconds / referenceSeconds : 0;
}

BENCHMARK(BM_ProcessOffenderAggregation)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
