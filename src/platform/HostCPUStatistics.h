#pragma once

#include <cstdint>
#include <optional>

namespace torrivane {

// The machine's cumulative CPU ticks, all processors together.
struct HostCPULoad {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;

    bool operator==(const HostCPULoad&) const = default;
};

// The machine's CPU load counters: what the machine CPU usage expects of the
// platform. Calls may come from any thread.
class HostCPUStatistics {
public:
    virtual ~HostCPUStatistics() = default;

    // Nothing when the counters cannot be read.
    virtual std::optional<HostCPULoad> cpuLoad() const = 0;
};

} // namespace torrivane
