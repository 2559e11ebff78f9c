#pragma once

#include <optional>

#include "platform/Date.h"
#include "sensing/SystemCPUTimeSnapshot.h"

namespace torrivane {

// The machine's CPU tick counters, read through one operation so that the
// machine CPU monitor can run on a substitute.
class SystemCPUTimeProviding {
public:
    virtual ~SystemCPUTimeProviding() = default;

    // A snapshot dated `measuredAt`, or nothing when the counters cannot be read.
    virtual std::optional<SystemCPUTimeSnapshot> snapshot(Date measuredAt) const = 0;
};

} // namespace torrivane
