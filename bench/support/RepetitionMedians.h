#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace torrivane::bench {

// Prints as the console does and keeps each repetition's time and counters,
// by benchmark ("Name" or "Name/arg:1/..."), for their medians: on a busy
// machine one repetition, or the mean of several, says little.
class RepetitionMedians final : public benchmark::ConsoleReporter {
public:
    // The counter name under which the real time per iteration is kept.
    static constexpr const char* realTime = "real_time";

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string& function = run.run_name.function_name;
            auto& values = values_[run.run_name.args.empty() ? function : function + "/" + run.run_name.args];
            values[realTime].push_back(run.GetAdjustedRealTime());
            for (const auto& [name, counter] : run.counters) {
                values[name].push_back(counter.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> median(const std::string& benchmark, const std::string& counter) const {
        const auto found = values_.find(benchmark);
        if (found == values_.end() || !found->second.contains(counter) || found->second.at(counter).empty()) {
            return std::nullopt;
        }
        std::vector<double> sorted = found->second.at(counter);
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> values_;
};

} // namespace torrivane::bench
