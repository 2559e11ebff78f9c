#pragma once

#include <vector>

#include "sensing/ThermalModel.h"

namespace torrivane {

// Where the thermal engine gets sensor temperatures; a substitute can stand
// in. Never fails: a sensor that cannot be read is simply not in the list.
class TemperatureSensorProviding {
public:
    virtual ~TemperatureSensorProviding() = default;
    virtual std::vector<TemperatureReading> readTemperatures() = 0;
};

} // namespace torrivane
