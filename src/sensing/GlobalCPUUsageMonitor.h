#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/Date.h"
#include "sensing/SystemCPUTimeProviding.h"

namespace torrivane {

// How busy the whole machine was between two calls, from the CPU tick
// counters. Keeps exactly one reading; calls are serialised and may come from
// any thread.
class GlobalCPUUsageMonitor {
public:
    explicit GlobalCPUUsageMonitor(std::shared_ptr<const SystemCPUTimeProviding> provider);

    // The busy share in percent (0 to 100) since the previous call; nothing
    // after a start, a reset or a failed reading, and whenever the counters
    // went back. Every reading obtained replaces the previous one.
    std::optional<double> sample(Date at);

    void reset();

    // The share between two readings, or nothing when they cannot give one.
    static std::optional<double> busyPercent(const SystemCPUTimeSnapshot& previous,
                                             const SystemCPUTimeSnapshot& current);

private:
    std::mutex mutex_;
    std::shared_ptr<const SystemCPUTimeProviding> provider_;
    std::optional<SystemCPUTimeSnapshot> previousSnapshot_;
};

} // namespace torrivane
