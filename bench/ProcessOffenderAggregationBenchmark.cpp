// One consumer aggregation, as the engine runs it between two samples: 2,000
// processes in 200 applications as a busy machine gives it, and 2,000 and
// 10,000 processes of one application each, where the cost per process must
// stay the same (no work grows faster than the process list). Reported per
// process, and as a ratio to a bare pass that only looks up each previous
// reading and computes its share: the work no aggregation can avoid, timed
// in the same iterations. Each case runs five times; at the end the medians
// give the linearity, ns_per_process at 10,000 over that at 2,000, for the
// aggregation and for the bare pass (what the memory system alone adds as
// the lists outgrow the caches), and the same for the ratio between them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/RepetitionMedians.h"

#include "sensing/ProcessClassificationCache.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace {

using namespace torrivane;

struct Samples {
    ProcessOffenderAggregator::ReadingsByPID previous;
    std::vector<ProcessCPUReading> current;
    ProcessOffenderAggregator::HistoryByOffenderID history;
    Date now = dateFromSecondsSince1970(1'700'000'002);
};

Samples makeSamples(int applicationCount, int processesPerApplication) {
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
            samples.history["bundle:" + bundle].emplace_back(dateFromSecondsSince1970(1'699'999'900 + point * 2),
                                                             point % 7);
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
    const auto applicationCount = static_cast<int>(state.range(0));
    const auto processesPerApplication = static_cast<int>(state.range(1));
    const int processCount = applicationCount * processesPerApplication;
    const Samples samples = makeSamples(applicationCount, processesPerApplication);
    const ProcessOffenderConfiguration configuration(8, 1, "app.torrivane", 0, 1, std::numeric_limits<int>::max(), 12,
                                                     48, 1.0, "bundle:com.example.application150");
    // As the engine runs it: the classifications and histories of the
    // sample before are handed in, the histories taken back.
    ProcessClassificationCache classifications;
    ProcessOffenderAggregator::HistoryByOffenderID history = samples.history;
    auto aggregateOnce = [&] {
        auto result = ProcessOffenderAggregator(configuration, samples.previous, samples.current, history, samples.now,
                                                &classifications)
                          .aggregate(std::move(history));
        history = std::move(result.historyByOffenderID);
        return result.visibleOffenders.size();
    };
    aggregateOnce();
    using Clock = std::chrono::steady_clock;
    Clock::duration aggregationTime{};
    Clock::duration referenceTime{};
    for (auto _ : state) {
        const auto referenceStart = Clock::now();
        benchmark::DoNotOptimize(referencePass(samples));
        const auto aggregationStart = Clock::now();
        benchmark::DoNotOptimize(aggregateOnce());
        const auto end = Clock::now();
        referenceTime += aggregationStart - referenceStart;
        aggregationTime += end - aggregationStart;
        state.SetIterationTime(std::chrono::duration<double>(end - aggregationStart).count());
    }
    const double aggregationSeconds = std::chrono::duration<double>(aggregationTime).count();
    const double referenceSeconds = std::chrono::duration<double>(referenceTime).count();
    const double perProcess = 1e9 / (static_cast<double>(state.iterations()) * processCount);
    state.counters["processes"] = processCount;
    state.counters["ns_per_process"] = aggregationSeconds * perProcess;
    state.counters["reference_ns_per_process"] = referenceSeconds * perProcess;
    state.counters["ratio_to_reference"] = referenceSeconds > 0 ? aggregationSeconds / referenceSeconds : 0;
}

BENCHMARK(BM_ProcessOffenderAggregation)
    ->ArgNames({"applications", "perApplication"})
    ->Args({200, 10})
    ->Args({2000, 1})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RepetitionMedians reporter;
    const std::string benchmarkName = "BM_ProcessOffenderAggregation/";
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* args : {"applications:200/perApplication:10", "applications:2000/perApplication:1",
                             "applications:10000/perApplication:1"}) {
        const auto perProcess = reporter.median(benchmarkName + args, "ns_per_process");
        const auto ratio = reporter.median(benchmarkName + args, "ratio_to_reference");
        if (perProcess && ratio) {
            std::printf("%s (medians): ns_per_process %.0f, ratio_to_reference %.1f\n", args, *perProcess, *ratio);
        }
    }
    const char* const small = "applications:2000/perApplication:1";
    const char* const large = "applications:10000/perApplication:1";
    struct Linearity {
        const char* counter;
        const char* what;
    };
    // The last is the steadiest on a busy machine: both passes of one
    // iteration see the same caches and the same neighbours.
    for (const Linearity linearity :
         {Linearity{"ns_per_process", "aggregation, ns_per_process(10000)/ns_per_process(2000)"},
          Linearity{"reference_ns_per_process", "bare pass, ns_per_process(10000)/ns_per_process(2000)"},
          Linearity{"ratio_to_reference", "aggregation against the bare pass, ratio_to_reference(10000)/"
                                          "ratio_to_reference(2000)"}}) {
        const auto atSmall = reporter.median(benchmarkName + small, linearity.counter);
        const auto atLarge = reporter.median(benchmarkName + large, linearity.counter);
        if (atSmall && atLarge && *atSmall > 0) {
            std::printf("linearity of the %s (medians): %.2f (1.00 = the same cost per process)\n", linearity.what,
                        *atLarge / *atSmall);
        }
    }
    return 0;
}
