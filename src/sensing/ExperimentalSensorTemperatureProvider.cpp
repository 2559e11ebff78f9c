#include "sensing/ExperimentalSensorTemperatureProvider.h"

namespace torrivane {

ExperimentalSensorTemperatureProvider::ExperimentalSensorTemperatureProvider()
    : ExperimentalSensorTemperatureProvider(systemTemperatureEventSystem()) {}

ExperimentalSensorTemperatureProvider::ExperimentalSensorTemperatureProvider(const TemperatureEventSystem& eventSystem)
    : eventSystem_(&eventSystem) {}

std::vector<TemperatureReading> ExperimentalSensorTemperatureProvider::readTemperatures() {
    return readHIDTemperatures(temperatureEventType, temperatureLevelField, temperatureSensorMatching.primaryUsagePage,
                               temperatureSensorMatching.primaryUsage);
}

std::vector<TemperatureReading> ExperimentalSensorTemperatureProvider::readHIDTemperatures(std::int64_t eventType,
                                                                                           std::int64_t field,
                                                                                           std::int64_t usagePage,
                                                                                           std::int64_t usage) const {
    std::vector<TemperatureReading> readings;
    const auto client = eventSystem_->createClient();
    if (!client) {
        return readings;
    }
    client->setMatching({usagePage, usage});
    const auto services = client->copyServices();
    if (!services) {
        return readings;
    }
    for (const auto& service : *services) {
        if (!service) {
            continue;
        }
        const auto event = service->copyEvent(eventType);
        if (!event) {
            continue;
        }
        const auto product = service->copyStringProperty("Product");
        if (!product || product->empty()) {
            continue;
        }
        TemperatureReading reading{*product, *product, event->floatValue(field), thermalSensorKind(*product)};
        if (reading.isPlausible()) {
            readings.push_back(std::move(reading));
        }
    }
    return readings;
}

} // namespace torrivane
