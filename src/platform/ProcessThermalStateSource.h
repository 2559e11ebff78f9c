#pragma once

#include <cstdint>

namespace torrivane {

// The process-information thermal state as the platform reports it: 0
// nominal, 1 fair, 2 serious, 3 critical. Any other value means the platform
// cannot tell.
class ProcessThermalStateSource {
public:
    virtual ~ProcessThermalStateSource() = default;
    virtual std::int64_t thermalState() const = 0;
};

// The one installed at start-up (PlatformSources.h); the null platform's until then.
ProcessThermalStateSource& systemProcessThermalStateSource();

} // namespace torrivane
