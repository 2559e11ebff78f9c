#pragma once

#include "sensing/SystemContextModel.h"

namespace torrivane {

// Where the context engine gets the displays. Substitutes stand in for the
// system in tests.
class DisplayContextProviding {
public:
    virtual ~DisplayContextProviding() = default;
    virtual DisplayContextSnapshot currentDisplayContext() = 0;
};

// Where the context engine gets the power source, battery and Low Power Mode.
class PowerContextProviding {
public:
    virtual ~PowerContextProviding() = default;
    virtual PowerContextSnapshot currentPowerContext() = 0;
};

} // namespace torrivane
