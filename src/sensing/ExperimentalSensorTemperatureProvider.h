#pragma once

#include <cstdint>
#include <vector>

#include "platform/TemperatureServices.h"
#include "sensing/TemperatureSensorProviding.h"

namespace torrivane {

// The chip's temperature sensors through the platform's temperature
// services. Keeps nothing between calls: each read makes and releases its own
// client.
class ExperimentalSensorTemperatureProvider final : public TemperatureSensorProviding {
public:
    // The machine's own temperature services.
    ExperimentalSensorTemperatureProvider();
    explicit ExperimentalSensorTemperatureProvider(const TemperatureEventSystem& eventSystem);

    // The plausible readings of the temperature sensors.
    std::vector<TemperatureReading> readTemperatures() override;

    // The readings of the services matching the usage page and usage that
    // have an event of `eventType` and a "Product" that is not empty once
    // cleaned to one line, with the event's `field` as the temperature;
    // implausible values are dropped. The label is the product; the id is
    // the service's "Location" where it has one, else the product, and is
    // made unique within the list.
    std::vector<TemperatureReading> readHIDTemperatures(std::int64_t eventType, std::int64_t field,
                                                        std::int64_t usagePage, std::int64_t usage) const;

private:
    const TemperatureEventSystem* eventSystem_;
};

} // namespace torrivane
