#pragma once

#include "platform/LowPowerMode.h"

namespace torrivane {

// A machine without the mode never has it on.
class NullLowPowerMode final : public LowPowerMode {
public:
    bool isLowPowerModeEnabled() const override { return false; }
};

} // namespace torrivane
