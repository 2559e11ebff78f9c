#pragma once

#include "platform/HostCPUStatistics.h"

namespace torrivane {

// The machine's CPU load cannot be read.
class NullHostCPUStatistics final : public HostCPUStatistics {
public:
    std::optional<HostCPULoad> cpuLoad() const override { return std::nullopt; }
};

} // namespace torrivane
