// One sweep of this machine's /proc three ways, measured in the same run:
// the process CPU provider (warm, as between consumer samples, and cold, as
// the first sweep after start-up that reads what each process keeps), a
// minimal reader of /proc/<pid>/stat only, and libproc2 with the same fields.
// Each runs five times; the medians give the provider's time as a ratio of
// each reference. libproc2 keeps nothing between sweeps, so it is also the
// reference for the provider's first sweep.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libproc2/pids.h>

#include "support/RepetitionMedians.h"
}

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "sensing/SystemProcessCPUProvider.h"

namespace {

using namespace torrivane;

// One entry of minimalSweep(). The name owns its text, since the read buffer is overwritten by the
// next process.
struct MinimalProcess {
    std::int32_t processIdentifier;
    std::int32_t parentProcessIdentifier;
    std::string name;
    std::uint64_t userTicks;
    std::uint64_t systemTicks;
    std::uint64_t startTicks;
};

// The least a sampler can do: list /proc and read each stat once.
std::vector<MinimalProcess> minimalSweep(int proc) {
    std::vector<MinimalProcess> processes;
    // Opens "." anew instead of using `proc` itself: the listing gets its own directory position
    // and closedir() closes only that descriptor. Sharing `proc` would leave the next sweep at the
    // end of the directory, or with a closed descriptor.
    DIR* listing = ::fdopendir(::openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A /proc that can't be listed gives an empty result and no error; it shows up as a
    // `processes` counter of 0.
    if (listing == nullptr) {
        return processes;
    }
    // One buffer serves all processes, so a sweep makes no allocation for reading. Nothing taken
    // from it may be kept as a view beyond the current process.
    std::array<char, 2048> buffer;
    while (const dirent* entry = ::readdir(listing)) {
        // Process directories start with a digit from 1 to 9. This drops ".", "..", "self" and the
        // other entries of /proc without a system call.
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        // The 8 extra bytes hold "/stat" and its terminator, which need 6, so even the longest
        // entry name fits.
        char path[sizeof entry->d_name + 8];
        std::snprintf(path, sizeof path, "%s/stat", entry->d_name);
        const int file = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
        // A process can exit between the listing and this open. That is normal in a sweep, so it
        // is left out and the sweep goes on.
        if (file < 0) {
            continue;
        }
        const ssize_t count = ::pread(file, buffer.data(), buffer.size(), 0);
        ::close(file);
        // The process can also vanish after the open, in which case the read fails or gives
        // nothing.
        if (count <= 0) {
            continue;
        }
        const std::string_view line(buffer.data(), static_cast<std::size_t>(count));
        const auto open = line.find('(');
        // Searches from the end because a process name may itself contain parentheses or spaces.
        // For "7 (a) b) S 1" the first ')' would cut the name to "a"; the last one gives "a) b".
        const auto close = line.rfind(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            continue;
        }
        // Starts with all numbers at zero, so a field that the line ends before keeps 0.
        MinimalProcess process{};
        std::from_chars(entry->d_name, entry->d_name + std::string_view(entry->d_name).size(),
                        process.processIdentifier);
        // Copies the text between the parentheses, without them: "1234 (cat) S 1" gives "cat".
        process.name.assign(line.substr(open + 1, close - open - 1));
        // Fields 3.. after the name; keep 4, 14, 15 and 22.
        const char* cursor = line.data() + close + 2;
        const char* end = line.data() + line.size();
        for (int field = 3; field <= 22 && cursor < end; ++field) {
            std::uint64_t value = 0;
            const auto result = std::from_chars(cursor, end, value);
            if (field == 4) {
                process.parentProcessIdentifier = static_cast<std::int32_t>(value);
            } else if (field == 14) {
                process.userTicks = value;
            } else if (field == 15) {
                process.systemTicks = value;
            } else if (field == 22) {
                process.startTicks = value;
            }
            cursor = (result.ptr == cursor ? cursor + 1 : result.ptr) + 1; // the state letter is no number
        }
        processes.push_back(std::move(process));
    }
    ::closedir(listing);
    return processes;
}

// The warm case: one provider lives through the whole loop, and an unmeasured first sweep fills
// what it keeps. New processes that appear meanwhile still cost their first reading.
void ProviderSweep(benchmark::State& state) {
    SystemProcessCPUProvider provider(std::make_shared<ProcfsProcessTable>(),
                                      std::make_shared<LinuxApplicationDirectory>());
    provider.readings(currentDate()); // what a process keeps is read once, as in a running program
    std::size_t processes = 0;
    for (auto _ : state) {
        const auto readings = provider.readings(currentDate());
        // Overwritten at each sweep, so the counter shows the last sweep's number and not a sum.
        // Processes come and go, so the counts of the benchmarks may differ slightly.
        processes = readings.size();
        benchmark::DoNotOptimize(readings.data());
    }
    state.counters["processes"] = static_cast<double>(processes);
}

// The cold case: provider, process table and application directory are made anew inside the loop,
// so nothing held in these objects carries over. Creating and destroying them is part of the
// measured time. Moving them out of the loop would turn this into the warm case.
void ProviderColdSweep(benchmark::State& state) {
    std::size_t processes = 0;
    for (auto _ : state) {
        SystemProcessCPUProvider provider(std::make_shared<ProcfsProcessTable>(),
                                          std::make_shared<LinuxApplicationDirectory>());
        const auto readings = provider.readings(currentDate());
        processes = readings.size();
        benchmark::DoNotOptimize(readings.data());
    }
    state.counters["processes"] = static_cast<double>(processes);
}

// Opens /proc once, outside the measure; each sweep then opens its own listing relative to it. If
// this open fails, the sweeps return empty lists.
void MinimalStatSweep(benchmark::State& state) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t processes = 0;
    for (auto _ : state) {
        const auto result = minimalSweep(proc);
        processes = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    ::close(proc);
    state.counters["processes"] = static_cast<double>(processes);
}

// What the provider reads of each process at every sweep.
struct ReferenceProcess {
    // The order of these fields is the order of `items` in Libproc2Sweep, as the entries are
    // filled by position.
    std::int32_t processIdentifier;
    std::int32_t parentProcessIdentifier;
    std::uint32_t userIdentifier;
    std::string name;
    std::uint64_t flags;
    std::uint64_t userTicks;
    std::uint64_t systemTicks;
    std::uint64_t startTicks;
    std::uint64_t codeStart;
    std::uint64_t codeEnd;
};

// Reads through libproc2 and copies each result into a struct of its own, so that the reference
// also pays for producing a usable list, as the other sweeps do.
void Libproc2Sweep(benchmark::State& state) {
    // The provider's fields: ids, effective user, name, flags, CPU and start
    // ticks, and the code addresses that tell an exec.
    std::array<pids_item, 10> items{PIDS_ID_PID,          PIDS_ID_PPID,      PIDS_ID_EUID,     PIDS_CMD,
                                    PIDS_FLAGS,           PIDS_TICS_USER,    PIDS_TICS_SYSTEM, PIDS_TICS_BEGAN,
                                    PIDS_ADDR_CODE_START, PIDS_ADDR_CODE_END};
    // Must be null before procps_pids_new(), which refuses a pointer that is already set.
    pids_info* info = nullptr;
    // The library reports failure as a negative value. Leaving here is enough, since no context
    // was created that would need releasing.
    if (procps_pids_new(&info, items.data(), static_cast<int>(items.size())) < 0) {
        state.SkipWithError("libproc2 could not start");
        return;
    }
    std::size_t processes = 0;
    for (auto _ : state) {
        std::vector<ReferenceProcess> result;
        // Asks for one entry per process and not one per thread, to match the other sweeps. A null
        // result leaves the list empty. The returned stacks belong to the library and are reused
        // by the next call, so nothing may point into them after this iteration.
        if (const pids_fetch* fetched = procps_pids_reap(info, PIDS_FETCH_TASKS_ONLY)) {
            const int total = fetched->counts->total;
            // The total is known beforehand, so the list is allocated once.
            result.reserve(static_cast<std::size_t>(total));
            for (int index = 0; index < total; ++index) {
                const pids_stack* stack = fetched->stacks[index];
                // The first argument is the position in `items`, the second the union member in
                // which the library stores that item. Adding or moving an item means changing the
                // array, these numbers and types, and ReferenceProcess together; a wrong member
                // would misread the value.
                result.push_back({PIDS_VAL(0, s_int, stack, info), PIDS_VAL(1, s_int, stack, info),
                                  PIDS_VAL(2, u_int, stack, info), PIDS_VAL(3, str, stack, info),
                                  PIDS_VAL(4, ul_int, stack, info), PIDS_VAL(5, ull_int, stack, info),
                                  PIDS_VAL(6, ull_int, stack, info), PIDS_VAL(7, ull_int, stack, info),
                                  PIDS_VAL(8, ul_int, stack, info), PIDS_VAL(9, ul_int, stack, info)});
            }
        }
        processes = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    procps_pids_unref(&info);
    state.counters["processes"] = static_cast<double>(processes);
}

// Gives each benchmark several results to take a median from, so that one disturbed run does not
// decide a ratio.
constexpr int repetitions = 5;
BENCHMARK(ProviderSweep)->MinTime(0.5)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProviderColdSweep)->MinTime(0.5)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(MinimalStatSweep)->MinTime(0.5)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(Libproc2Sweep)->MinTime(0.5)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);

} // namespace

// Has its own main because the ratios need the results of several benchmarks, which are there only
// after all have run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Passed to the run as its reporter, then asked for the medians, so it must live until the
    // ratios are printed.
    bench::RepetitionMedians reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Names two benchmarks to divide and the text to print beside the result. The target is only
    // shown, not compared with the ratio.
    struct Ratio {
        const char* measured;
        const char* reference;
        const char* target;
    };
    // Each a median over the repetitions, divided by the reference's median.
    for (const Ratio ratio : {Ratio{"ProviderSweep", "MinimalStatSweep", "1.5 or less"},
                              Ratio{"Libproc2Sweep", "ProviderSweep", "at least 1.3: the provider 1.3 times faster"},
                              Ratio{"ProviderColdSweep", "ProviderSweep", "none: what the first sweep costs"},
                              Ratio{"ProviderColdSweep", "Libproc2Sweep", "none: the first sweep against libproc2"}}) {
        // Takes elapsed time, not CPU time. If the medians were 300 µs for ProviderSweep and 200
        // µs for MinimalStatSweep, the printed ratio would be 1.50.
        const auto measured = reporter.median(ratio.measured, bench::RepetitionMedians::realTime);
        const auto reference = reporter.median(ratio.reference, bench::RepetitionMedians::realTime);
        // A median can be absent, for instance when a filter on the command line left a benchmark
        // out; that ratio is then not printed. The last test prevents a division by zero.
        if (measured && reference && *reference > 0) {
            std::printf("%s / %s (medians): %.2f (target %s)\n", ratio.measured, ratio.reference,
                        *measured / *reference, ratio.target);
        }
    }
    // Success means that the run finished; a missed target does not change the exit code.
    return 0;
}
