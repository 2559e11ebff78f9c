// One history record with a full hour on file: read, fold and rewrite the
// whole property list. It repeats every 5 s, so it must stay a small share of that.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assistant/ThermalHistoryStore.h"
#include "platform/AtomicFile.h"

namespace {

using namespace torrivane;

constexpr int sampleCount = 720; // one hour at the 5 s cadence
constexpr int labelCount = 50;
constexpr double cadence = 5;
constexpr double start = 1741312800; // 2025-03-07 02:00 UTC, far from midnight

std::string label(int index) {
    return "Application " + std::to_string(index % labelCount);
}

ThermalHistorySample sampleAt(int index) {
    ThermalHistoryContextFlags flags;
    flags.isSustainedPressure = index % 40 < 10;
    flags.isExternalPowerConnected = true;
    return ThermalHistorySample(dateFromSecondsSince1970(start + index * cadence),
                                index % 7 == 0 ? ThermalLevel::serious : ThermalLevel::fair, 40 + index % 50,
                                12.5 + index % 30, 71.25, label(index),
                                "com.example.application" + std::to_string(index % labelCount), flags);
}

// A full hour and a day summary naming every label, written as the store would.
void writeFullHour(const std::filesystem::path& file) {
    ThermalHistoryEnvelope envelope;
    ThermalDailySummary summary = ThermalDailySummary::empty("2025-03-07", dateFromSecondsSince1970(start));
    for (int index = 0; index < sampleCount; ++index) {
        envelope.samples.push_back(sampleAt(index));
        summary.topOffenderCounts[label(index)] += 1;
        (*summary.topOffenderBundleIdentifiers)[label(index)] = *envelope.samples.back().topOffenderBundleIdentifier;
    }
    summary.levelDurations = ThermalLevelDurations(0, 3000, 600, 0);
    envelope.todaySummary = summary;
    AtomicFile::write(file, ThermalHistoryFile::encode(envelope));
}

std::filesystem::path temporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torrivane-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// The floor under any record: reading the same file and writing it back
// atomically, with no parsing at all.
double rawRewriteSeconds(const std::filesystem::path& file) {
    constexpr int repetitions = 50;
    const auto began = std::chrono::steady_clock::now();
    for (int index = 0; index < repetitions; ++index) {
        const auto bytes = AtomicFile::read(file, ThermalHistoryFile::maximumBytes);
        AtomicFile::write(file, bytes.value_or(std::string()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / repetitions;
}

void BM_RecordWithAFullHour(benchmark::State& state) {
    const std::filesystem::path folder = temporaryFolder();
    const std::filesystem::path file = folder / "Torrivane" / "thermal-history.plist";
    writeFullHour(file);
    const double reference = rawRewriteSeconds(file);
    ThermalHistoryStore store(file, GregorianCalendar("UTC"));

    int next = sampleCount;
    std::size_t kept = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto snapshot = store.record(sampleAt(next++));
        kept = snapshot.samples.size();
        benchmark::DoNotOptimize(kept);
    }
    const double perRecord = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() /
                             static_cast<double>(state.iterations());

    // Seconds per sample on file, the share of the 5 s cadence one record takes,
    // and how many raw rewrites of the same file one record costs.
    state.counters["secondsPerSample"] = perRecord / static_cast<double>(kept);
    state.counters["shareOf5s"] = perRecord / cadence;
    state.counters["vsRawRewrite"] = perRecord / reference;
    state.counters["samples"] = static_cast<double>(kept);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RecordWithAFullHour)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
