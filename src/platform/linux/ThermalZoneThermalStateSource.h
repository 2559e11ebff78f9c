#pragma once

#include <filesystem>

#include "platform/ProcessThermalStateSource.h"
#include "platform/linux/ThermalZones.h"

namespace torrivane {

// The process thermal state from heat: every thermal zone against its own
// trip points, the worst zone deciding (see `thermalZoneState`). A machine
// with no zone that has a readable temperature and a usable trip point gives
// `unknownThermalState`.
class ThermalZoneThermalStateSource final : public ProcessThermalStateSource {
public:
    static constexpr std::int64_t unknownThermalState = -1;

    explicit ThermalZoneThermalStateSource(std::filesystem::path root = "/");

    std::int64_t thermalState() const override;

private:
    mutable ThermalZoneReader zones_;
};

} // namespace torrivane
