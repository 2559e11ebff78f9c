/*
 * Turns the first line of the kernel's stat file into tick totals. The constructor opens the proc
 * folder once; cpuLoad opens stat afresh under it at each call and passes the text through parse
 * to parseTicks. A folder that failed to open shows only as an empty result from cpuLoad.
 */
#include "platform/linux/ProcStatHostCPUStatistics.h"

#include <array>
#include <charconv>

namespace torrivane {
namespace {

// On overflow `sum` is left holding the wrapped value, so a caller must drop it after false.
bool addChecked(std::uint64_t& sum, std::uint64_t value) {
    return !__builtin_add_overflow(sum, value, &sum);
}

} // namespace

ProcStatHostCPUStatistics::ProcStatHostCPUStatistics(std::filesystem::path root)
    : proc_(ProcFile::openFolder((root / "proc").c_str())) {}

std::optional<HostCPULoad> ProcStatHostCPUStatistics::parse(std::string_view procStat) {
    const auto end = procStat.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt; // a first line cut short is no reading
    }
    const std::string_view line = procStat.substr(0, end);
    // The blank keeps out the per-processor lines: "cpu0 5" does not match.
    constexpr std::string_view prefix = "cpu ";
    if (line.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return parseTicks(line.substr(prefix.size()));
}

std::optional<HostCPULoad> ProcStatHostCPUStatistics::parseTicks(std::string_view line) {
    // user nice system idle iowait irq softirq; older kernels stop after idle.
    std::array<std::uint64_t, 7> values{};
    std::size_t count = 0;
    while (count < values.size()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), values[count]);
        // A number must end at a blank or the line's end, so "12x" fails the whole line.
        if (error != std::errc{} || (next != line.data() + line.size() && *next != ' ')) {
            return std::nullopt;
        }
        line.remove_prefix(static_cast<std::size_t>(next - line.data()));
        ++count;
    }
    // For "10 2 5 80" the three later values stay 0, so the sums below leave system at 5 and idle
    // at 80.
    if (count < 4) {
        return std::nullopt;
    }
    HostCPULoad load;
    load.user = values[0];
    load.nice = values[1];
    load.system = values[2];
    load.idle = values[3];
    if (!addChecked(load.system, values[5]) || !addChecked(load.system, values[6]) ||
        !addChecked(load.idle, values[4])) {
        return std::nullopt;
    }
    return load;
}

std::optional<HostCPULoad> ProcStatHostCPUStatistics::cpuLoad() const {
    // The first line comes first; a fixed buffer holds it with room to spare.
    std::array<char, 4096> buffer;
    const auto text = ProcFile::read(proc_.get(), "stat", buffer);
    return text ? parse(*text) : std::nullopt;
}

} // namespace torrivane
