#include "platform/linux/ThermalZones.h"

#include <algorithm>

namespace torrivane {

namespace {

constexpr std::string_view zonesFolder = "sys/class/thermal";
constexpr std::int64_t fairMarginMillidegrees = 10'000;

} // namespace

bool isPlausibleZoneMillidegrees(std::int64_t millidegrees) {
    return millidegrees >= -40'000 && millidegrees <= 130'000;
}

bool isUsableTripMillidegrees(std::int64_t millidegrees) {
    return millidegrees > 0 && millidegrees <= 130'000;
}

std::optional<ThermalTripType> thermalTripType(std::string_view kernelName) {
    if (kernelName == "critical") {
        return ThermalTripType::critical;
    }
    if (kernelName == "hot") {
        return ThermalTripType::hot;
    }
    if (kernelName == "passive") {
        return ThermalTripType::passive;
    }
    if (kernelName == "active") {
        return ThermalTripType::active;
    }
    return std::nullopt;
}

std::vector<ThermalZone> readThermalZones(const FileSystemRoot& root) {
    std::vector<ThermalZone> zones;
    for (const auto& name : root.listNumbered(zonesFolder, "thermal_zone")) {
        const std::string folder = std::string(zonesFolder) + "/" + name;
        ThermalZone zone;
        zone.name = name;
        zone.type = root.readLine(folder + "/type").value_or("");
        const auto temperature = root.readInteger(folder + "/temp");
        if (temperature && isPlausibleZoneMillidegrees(*temperature)) {
            zone.millidegrees = temperature;
        }
        for (const auto index : root.listNumbers(folder, "trip_point_", "_type")) {
            const std::string trip = folder + "/trip_point_" + std::to_string(index);
            const auto typeName = root.readLine(trip + "_type");
            const auto type = typeName ? thermalTripType(*typeName) : std::nullopt;
            const auto tripTemperature = root.readInteger(trip + "_temp");
            if (type && tripTemperature && isUsableTripMillidegrees(*tripTemperature)) {
                zone.trips.push_back({*type, *tripTemperature});
            }
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

std::optional<std::int64_t> thermalZoneState(const ThermalZone& zone) {
    if (!zone.millidegrees || zone.trips.empty()) {
        return std::nullopt;
    }
    const std::int64_t temperature = *zone.millidegrees;
    std::int64_t state = 0;
    std::optional<std::int64_t> lowestPassive;
    for (const auto& trip : zone.trips) {
        const bool reached = temperature >= trip.millidegrees;
        switch (trip.type) {
        case ThermalTripType::critical:
            state = reached ? 3 : state;
            break;
        case ThermalTripType::hot:
            state = reached ? std::max<std::int64_t>(state, 2) : state;
            break;
        case ThermalTripType::passive:
            state = reached ? std::max<std::int64_t>(state, 2) : state;
            lowestPassive = lowestPassive ? std::min(*lowestPassive, trip.millidegrees) : trip.millidegrees;
            break;
        case ThermalTripType::active:
            // A fan step is cooling by design, not a sign of heat trouble.
            break;
        }
    }
    // Usable trips are above 0, so the subtraction cannot wrap.
    if (state == 0 && lowestPassive && temperature >= *lowestPassive - fairMarginMillidegrees) {
        state = 1;
    }
    return state;
}

bool hasReachedCriticalTrip(const ThermalZone& zone) {
    return zone.millidegrees && std::any_of(zone.trips.begin(), zone.trips.end(), [&](const ThermalTripPoint& trip) {
               return trip.type == ThermalTripType::critical && *zone.millidegrees >= trip.millidegrees;
           });
}

bool hasCriticalTrip(const ThermalZone& zone) {
    return std::any_of(zone.trips.begin(), zone.trips.end(),
                       [](const ThermalTripPoint& trip) { return trip.type == ThermalTripType::critical; });
}

} // namespace torrivane
