#pragma once

#include <cstdint>

#include "platform/ProcessThermalStateSource.h"
#include "sensing/DarwinThermalPressureReader.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// The state for a process thermal state value: 0 nominal, 1 fair, 2 serious,
// 3 critical, anything else unavailable.
SystemThermalState systemThermalState(std::int64_t processThermalState);

// Reads the operating system's two thermal signals into a reading with no
// temperatures. Holds only its platform sources, which are the machine's own by
// default.
class SystemThermalStateProvider {
public:
    // The machine's process thermal state and the shared pressure reader.
    SystemThermalStateProvider();
    SystemThermalStateProvider(const ProcessThermalStateSource& stateSource,
                               DarwinThermalPressureReader& pressureReader);

    // The state, the pressure level (unavailable when it cannot be read), no
    // temperatures, data source official, measured now.
    ThermalReading currentReading() const;

private:
    const ProcessThermalStateSource* stateSource_;
    DarwinThermalPressureReader* pressureReader_;
};

} // namespace torrivane
