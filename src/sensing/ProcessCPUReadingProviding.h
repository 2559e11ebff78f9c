#pragma once

#include <vector>

#include "platform/Date.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

// The process list with CPU times. An empty list means none could be read.
// Called from the consumer engine's calls, one at a time.
class ProcessCPUReadingProviding {
public:
    virtual ~ProcessCPUReadingProviding() = default;

    // Every readable process, each stamped with `measuredAt`.
    virtual std::vector<ProcessCPUReading> readings(Date measuredAt) = 0;
};

} // namespace torrivane
