#pragma once

namespace torrivane {

// The system-wide Low Power Mode switch.
class LowPowerMode {
public:
    virtual ~LowPowerMode() = default;

    // Read at the moment of the call; false when the state cannot be read.
    virtual bool isLowPowerModeEnabled() const = 0;
};

} // namespace torrivane
