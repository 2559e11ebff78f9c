/*
 * Lists the temperature sensors that match a usage page and usage, and turns each into a reading
 * with an id, a label and a kind. A read makes a fresh client, sets the match, copies the
 * services, then takes an event and a name from each. A service that lacks either is skipped on
 * its own, while a missing client or service list gives an empty result. Ids are made unique last,
 * over the readings that were kept.
 */
#include "sensing/ExperimentalSensorTemperatureProvider.h"

#include <set>
#include <string>

#include "base/UnicodeText.h"

namespace torrivane {

namespace {

// Views key readings by id, and product names repeat (two drives both read
// "SSD nvme Composite"): a later reading with an id already given gets
// " #2", " #3" in read order, which stays the same from read to read.
void makeIdentifiersUnique(std::vector<TemperatureReading>& readings) {
    // Seeded with the original ids, so a numbered id cannot collide with one that occurs later in
    // the list. For the ids "A", "A", "A #2" the second becomes "A #3", because "A #2" is taken,
    // and the third keeps its id.
    std::set<std::string, std::less<>> taken;
    for (const auto& reading : readings) {
        taken.insert(reading.id);
    }
    std::set<std::string, std::less<>> given;
    for (auto& reading : readings) {
        if (given.insert(reading.id).second) {
            continue;
        }
        for (int number = 2;; ++number) {
            std::string candidate = reading.id + " #" + std::to_string(number);
            if (taken.insert(candidate).second) {
                given.insert(candidate);
                reading.id = std::move(candidate);
                break;
            }
        }
    }
}

} // namespace

ExperimentalSensorTemperatureProvider::ExperimentalSensorTemperatureProvider()
    : ExperimentalSensorTemperatureProvider(systemTemperatureEventSystem()) {}

// Only the address is kept, so the event system must outlive the provider.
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
    // Has to come before copyServices, because the match selects which services are listed.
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
        const auto rawProduct = service->copyStringProperty("Product");
        if (!rawProduct) {
            continue;
        }
        // Names come from drivers and firmware: cleaned before they reach an
        // id, a label or the kind.
        const std::string product = oneLineName(*rawProduct);
        if (product.empty()) {
            continue;
        }
        const auto location = service->copyStringProperty("Location");
        std::string id = location && !location->empty() ? oneLineName(*location) : product;
        // Only the id is moved; the product is still needed for both the label and the kind.
        TemperatureReading reading{std::move(id), product, event->floatValue(field), thermalSensorKind(product)};
        if (reading.isPlausible()) {
            readings.push_back(std::move(reading));
        }
    }
    // Implausible readings are already gone here, so they use up no number.
    makeIdentifiersUnique(readings);
    return readings;
}

} // namespace torrivane
