// One history record with a full hour on file: fold the sample in and rewrite
// the whole property list. It repeats every 5 s, so it must stay a small share
// of that. Reported as the record's CPU time on its thread, and as a ratio of
// reading the same file and writing it back atomically with no parsing at all,
// measured in the same run; also encoding and decoding the file on their own
// and reading a binary list of the same history.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>

#include <plist/plist.h>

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

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Seconds {
    double wall = 0;
    double cpu = 0;
};

// The floor under any record: reading the same file and writing it back
// atomically, with no parsing at all.
Seconds rawRewriteSeconds(const std::filesystem::path& file) {
    constexpr int repetitions = 50;
    const auto began = std::chrono::steady_clock::now();
    const double cpuBegan = threadSeconds();
    for (int index = 0; index < repetitions; ++index) {
        const auto bytes = AtomicFile::read(file, ThermalHistoryFile::maximumBytes);
        AtomicFile::write(file, bytes.value_or(std::string()));
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / repetitions,
            (threadSeconds() - cpuBegan) / repetitions};
}

void BM_RecordWithAFullHour(benchmark::State& state) {
    const std::filesystem::path folder = temporaryFolder();
    const std::filesystem::path file = folder / "Torrivane" / "thermal-history.plist";
    writeFullHour(file);
    const Seconds reference = rawRewriteSeconds(file);
    ThermalHistoryStore store(file, GregorianCalendar("UTC"));
    store.loadSnapshot(sampleAt(sampleCount).measuredAt); // the coordinator loads it at start-up

    int next = sampleCount;
    std::size_t kept = 0;
    const auto began = std::chrono::steady_clock::now();
    const double cpuBegan = threadSeconds();
    for (auto _ : state) {
        const auto snapshot = store.record(sampleAt(next++));
        kept = snapshot.samples.size();
        benchmark::DoNotOptimize(kept);
    }
    const double count = static_cast<double>(state.iterations());
    const double perRecord = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / count;
    const double cpuPerRecord = (threadSeconds() - cpuBegan) / count;

    // The record's CPU time (the write's system calls included), the share of
    // the 5 s cadence it takes, and how many raw rewrites of the same file one
    // record costs, in CPU and in time.
    state.counters["cpu_ms"] = cpuPerRecord * 1e3;
    state.counters["shareOf5s"] = cpuPerRecord / cadence;
    state.counters["cpuVsRawRewrite"] = cpuPerRecord / reference.cpu;
    state.counters["vsRawRewrite"] = perRecord / reference.wall;
    state.counters["samples"] = static_cast<double>(kept);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_RecordWithAFullHour)->UseRealTime()->Unit(benchmark::kMillisecond);

ThermalHistoryEnvelope fullHour() {
    const std::filesystem::path folder = temporaryFolder();
    const std::filesystem::path file = folder / "thermal-history.plist";
    writeFullHour(file);
    auto envelope = ThermalHistoryFile::decode(AtomicFile::read(file, ThermalHistoryFile::maximumBytes).value());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return envelope.value();
}

void BM_EncodeAFullHour(benchmark::State& state) {
    const ThermalHistoryEnvelope envelope = fullHour();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = ThermalHistoryFile::encode(envelope);
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeAFullHour)->Unit(benchmark::kMillisecond);

void BM_DecodeAFullHour(benchmark::State& state) {
    const std::string document = ThermalHistoryFile::encode(fullHour());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ThermalHistoryFile::decode(document));
    }
}
BENCHMARK(BM_DecodeAFullHour)->Unit(benchmark::kMillisecond);

// A binary list of the same history, as another program may leave it: its
// arrays must be walked, not indexed, or the cost grows with the square.
void BM_DecodeABinaryHistory(benchmark::State& state) {
    ThermalHistoryEnvelope envelope = fullHour();
    const auto hour = envelope.samples;
    while (envelope.samples.size() < static_cast<std::size_t>(state.range(0))) {
        envelope.samples.insert(envelope.samples.end(), hour.begin(), hour.end());
    }
    envelope.samples.resize(static_cast<std::size_t>(state.range(0)));
    const std::string xml = ThermalHistoryFile::encode(envelope);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    plist_free(root);
    const std::string bytes(binary, length);
    plist_to_bin_free(binary);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ThermalHistoryFile::decode(bytes));
    }
    state.counters["samples"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DecodeABinaryHistory)->Arg(720)->Arg(8640)->Unit(benchmark::kMillisecond);

} // namespace
