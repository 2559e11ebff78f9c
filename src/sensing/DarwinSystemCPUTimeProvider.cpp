/*
 * Copies the host's CPU load counters into a snapshot stamped with the time the caller passes in;
 * no clock is read here.
 */
#include "sensing/DarwinSystemCPUTimeProvider.h"

namespace torrivane {

DarwinSystemCPUTimeProvider::DarwinSystemCPUTimeProvider(std::shared_ptr<const HostCPUStatistics> host)
    : host_(std::move(host)) {}

std::optional<SystemCPUTimeSnapshot> DarwinSystemCPUTimeProvider::snapshot(Date measuredAt) const {
    // A null host counts as a failed reading and gives an absent snapshot.
    const auto load = host_ ? host_->cpuLoad() : std::nullopt;
    if (!load) {
        return std::nullopt;
    }
    return SystemCPUTimeSnapshot{load->user, load->system, load->idle, load->nice, measuredAt};
}

} // namespace torrivane
