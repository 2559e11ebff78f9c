#pragma once

#include <cstdint>
#include <optional>

#include "platform/Date.h"

namespace torrivane {

// The machine's cumulative CPU ticks at one moment, all processors together.
struct SystemCPUTimeSnapshot {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    Date measuredAt{};

    // user + system + nice; nothing when the sum does not fit in 64 bits.
    std::optional<std::uint64_t> busyTicks() const;
    // busyTicks + idle; nothing when the sum does not fit in 64 bits.
    std::optional<std::uint64_t> totalTicks() const;

    bool operator==(const SystemCPUTimeSnapshot&) const = default;
};

} // namespace torrivane
