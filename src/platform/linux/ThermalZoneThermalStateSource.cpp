#include "platform/linux/ThermalZoneThermalStateSource.h"

#include <algorithm>

#include "platform/linux/ThermalZones.h"

namespace torrivane {

ThermalZoneThermalStateSource::ThermalZoneThermalStateSource(std::filesystem::path root)
    : zones_(FileSystemRoot(std::move(root))) {}

std::int64_t ThermalZoneThermalStateSource::thermalState() const {
    // The worst zone rather than the hottest one: zones carry different trip
    // sets, and a cooler zone past its passive trip is already throttling.
    std::int64_t worst = unknownThermalState;
    for (const auto& zone : zones_.read()) {
        if (const auto state = thermalZoneState(zone)) {
            worst = std::max(worst, *state);
        }
    }
    return worst;
}

} // namespace torrivane
