/*
 * Turns CPU tick counters into a busy percentage by comparing two snapshots. Sampling takes a new
 * snapshot, swaps it with the stored one and hands both to busyPercent, which depends on its two
 * arguments alone. The mutex is held for the whole sample, so concurrent callers compare
 * consecutive readings.
 */
#include "sensing/GlobalCPUUsageMonitor.h"

#include <utility>

#include "base/Numeric.h"

namespace torrivane {

GlobalCPUUsageMonitor::GlobalCPUUsageMonitor(std::shared_ptr<const SystemCPUTimeProviding> provider)
    : provider_(std::move(provider)) {}

std::optional<double> GlobalCPUUsageMonitor::busyPercent(const SystemCPUTimeSnapshot& previous,
                                                         const SystemCPUTimeSnapshot& current) {
    const auto previousTotal = previous.totalTicks();
    const auto currentTotal = current.totalTicks();
    // Rejecting an equal total also prevents a division by zero below, and rejecting a lower idle
    // count keeps the unsigned subtraction from wrapping.
    if (!previousTotal || !currentTotal || *currentTotal <= *previousTotal || current.idle < previous.idle) {
        return std::nullopt;
    }
    const std::uint64_t totalDifference = *currentTotal - *previousTotal;
    const std::uint64_t idleDifference = current.idle - previous.idle;
    // Only when other counters went back while the total did not; that is
    // no measurement, not a fully busy machine.
    if (idleDifference > totalDifference) {
        return std::nullopt;
    }
    // With totals 1000 and 1200 and idle 700 and 850, (200 - 150) / 200 gives 25 percent.
    const double busy = static_cast<double>(totalDifference - idleDifference) / static_cast<double>(totalDifference);
    return clampedDouble(busy * 100.0, 0.0, 100.0);
}

std::optional<double> GlobalCPUUsageMonitor::sample(Date at) {
    const std::lock_guard lock(mutex_);
    const auto current = provider_ ? provider_->snapshot(at) : std::nullopt;
    if (!current) {
        // Forgetting the old snapshot keeps the next percentage from spanning the gap; two good
        // readings in a row are needed before there is a value again.
        previousSnapshot_.reset();
        return std::nullopt;
    }
    const auto previous = std::exchange(previousSnapshot_, current);
    return previous ? busyPercent(*previous, *current) : std::nullopt;
}

void GlobalCPUUsageMonitor::reset() {
    const std::lock_guard lock(mutex_);
    previousSnapshot_.reset();
}

} // namespace torrivane
