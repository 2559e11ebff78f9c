/*
 * Adds up the tick counters with overflow checks, the total building on the busy sum, so a sum too
 * large for 64 bits comes out absent and never as a small wrapped number.
 */
#include "sensing/SystemCPUTimeSnapshot.h"

namespace torrivane {

std::optional<std::uint64_t> SystemCPUTimeSnapshot::busyTicks() const {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(user, system, &sum) || __builtin_add_overflow(sum, nice, &sum)) {
        return std::nullopt;
    }
    return sum;
}

std::optional<std::uint64_t> SystemCPUTimeSnapshot::totalTicks() const {
    const auto busy = busyTicks();
    std::uint64_t sum = 0;
    if (!busy || __builtin_add_overflow(*busy, idle, &sum)) {
        return std::nullopt;
    }
    return sum;
}

} // namespace torrivane
