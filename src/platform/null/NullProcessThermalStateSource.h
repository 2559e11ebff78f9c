#pragma once

#include "platform/ProcessThermalStateSource.h"

namespace torrivane {

// The platform cannot tell the thermal state.
class NullProcessThermalStateSource final : public ProcessThermalStateSource {
public:
    static constexpr std::int64_t unknownThermalState = -1;

    std::int64_t thermalState() const override { return unknownThermalState; }
};

} // namespace torrivane
