#pragma once

#include <memory>
#include <optional>

#include "platform/HostCPUStatistics.h"
#include "sensing/SystemCPUTimeProviding.h"

namespace torrivane {

// The machine's CPU ticks from the host's CPU load counters. Stateless.
class DarwinSystemCPUTimeProvider final : public SystemCPUTimeProviding {
public:
    explicit DarwinSystemCPUTimeProvider(std::shared_ptr<const HostCPUStatistics> host);

    std::optional<SystemCPUTimeSnapshot> snapshot(Date measuredAt) const override;

private:
    std::shared_ptr<const HostCPUStatistics> host_;
};

} // namespace torrivane
