/*
 * Combines the process thermal state and the thermal pressure level into one dated reading, each
 * signal falling back to unavailable on its own.
 */
#include "sensing/SystemThermalStateProvider.h"

namespace torrivane {

SystemThermalState systemThermalState(std::int64_t processThermalState) {
    switch (processThermalState) {
    case 0:
        return SystemThermalState::nominal;
    case 1:
        return SystemThermalState::fair;
    case 2:
        return SystemThermalState::serious;
    case 3:
        return SystemThermalState::critical;
    default:
        return SystemThermalState::unavailable;
    }
}

SystemThermalStateProvider::SystemThermalStateProvider()
    : SystemThermalStateProvider(systemProcessThermalStateSource(), DarwinThermalPressureReader::shared()) {}

// Keeps only the addresses, so both arguments must outlive the provider and its copies.
SystemThermalStateProvider::SystemThermalStateProvider(const ProcessThermalStateSource& stateSource,
                                                       DarwinThermalPressureReader& pressureReader)
    : stateSource_(&stateSource), pressureReader_(&pressureReader) {}

ThermalReading SystemThermalStateProvider::currentReading() const {
    const auto state = systemThermalState(stateSource_->thermalState());
    const auto pressure = pressureReader_->readPressureLevel().value_or(ThermalPressureLevel::unavailable);
    // The date is taken after both signals are read. The source stays official even when both are
    // unavailable.
    return ThermalReading{state, pressure, {}, ThermalDataSource::official, currentDate()};
}

} // namespace torrivane
