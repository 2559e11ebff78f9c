/*
 * Thermal readings are gathered in two steps here: a layout pass finds the zone folders, their
 * types and the resolved paths of their temperature files, and the read that follows opens just
 * those paths for current values. The layout is kept between reads and compared with the zone
 * entries of the latest listing, so it is rebuilt when they differ or when a type file failed to
 * read. Values outside the plausible ranges are dropped during the read. The functions at the end
 * judge a finished zone by its own trips and touch no files.
 */
#include "platform/linux/ThermalZones.h"

#include <algorithm>

namespace torrivane {

namespace {

constexpr std::string_view zonesFolder = "sys/class/thermal";
constexpr std::int64_t fairMarginMillidegrees = 10'000;

} // namespace

// Both ends are inclusive: -40000 and 130000 pass, while 130001 is rejected and leaves the zone
// without a temperature.
bool isPlausibleZoneMillidegrees(std::int64_t millidegrees) {
    return millidegrees >= -40'000 && millidegrees <= 130'000;
}

bool isUsableTripMillidegrees(std::int64_t millidegrees) {
    return millidegrees > 0 && millidegrees <= 130'000;
}

// The match is exact and case-sensitive. An unknown name yields no value, and the layout then
// leaves that trip out instead of failing the zone.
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

// The reader is a temporary, so its layout is built for this one call and then discarded. Code
// that polls should keep a reader of its own.
std::vector<ThermalZone> readThermalZones(const FileSystemRoot& root) {
    return ThermalZoneReader(root).read();
}

ThermalZoneReader::ThermalZoneReader(FileSystemRoot root) : root_(std::move(root)) {}

std::vector<ThermalZone> ThermalZoneReader::read(ThermalTripSelection selection) {
    return read(root_.listEntries(zonesFolder), selection);
}

// Rebuilds the cached layout from scratch; the caller must hold the mutex, since it rewrites
// shared members.
void ThermalZoneReader::layOut(const std::vector<FolderEntry>& zoneEntries) {
    zones_.clear();
    // Stored before the loop because the loop may reset it. Assigning it afterwards would undo
    // that reset and make an incomplete layout look finished.
    laidOutEntries_ = zoneEntries;
    std::vector<std::string> names;
    names.reserve(zoneEntries.size());
    for (const auto& entry : zoneEntries) {
        names.push_back(entry.name);
    }
    for (auto& name : FileSystemRoot::numbered(std::move(names), "thermal_zone")) {
        const std::string folder = std::string(zonesFolder) + "/" + name;
        ZoneLayout zone;
        const auto type = root_.readLine(folder + "/type");
        // An unreadable type leaves the zone in place with an empty type, so its temperature is
        // still reported by this read.
        zone.type = type.value_or("");
        zone.temperature = root_.resolve(folder + "/temp");
        for (const auto index : root_.listNumbers(folder, "trip_point_", "_type")) {
            const std::string trip = folder + "/trip_point_" + std::to_string(index);
            const auto typeName = root_.readLine(trip + "_type");
            if (!typeName) {
                // Read again next time rather than lose the trip for good.
                laidOutEntries_.reset();
                continue;
            }
            if (const auto tripType = thermalTripType(*typeName)) {
                zone.trips.push_back({*tripType, root_.resolve(trip + "_temp")});
            }
        }
        if (!type) {
            // An empty optional differs from any listing, even an empty one, so the next read lays
            // everything out again.
            laidOutEntries_.reset();
        }
        zone.name = std::move(name);
        zones_.push_back(std::move(zone));
    }
}

std::vector<ThermalZone> ThermalZoneReader::read(const std::vector<FolderEntry>& folder,
                                                 ThermalTripSelection selection) {
    // Held until the result is complete, so another thread can't rebuild the layout while its
    // paths are being read.
    std::lock_guard lock(mutex_);
    std::vector<FolderEntry> zoneEntries;
    for (const auto& entry : folder) {
        if (std::string_view(entry.name).starts_with("thermal_zone")) {
            zoneEntries.push_back(entry);
        }
    }
    // Before the first read there are no stored entries, so this comparison also triggers the
    // initial layout.
    if (laidOutEntries_ != zoneEntries) {
        layOut(zoneEntries);
    }
    // A zone that went away leaves the listing; one whose driver reads
    // nothing for now (iwlwifi with the radio off) is no reason to look again.
    std::vector<ThermalZone> zones;
    zones.reserve(zones_.size());
    for (const auto& layout : zones_) {
        ThermalZone zone;
        zone.name = layout.name;
        zone.type = layout.type;
        const auto temperature = FileSystemRoot::readResolvedInteger(layout.temperature);
        if (temperature && isPlausibleZoneMillidegrees(*temperature)) {
            zone.millidegrees = temperature;
        }
        for (const auto& trip : layout.trips) {
            // Checked before the file is opened, which spares reading trip temperatures the caller
            // did not ask for.
            if (selection == ThermalTripSelection::critical && trip.type != ThermalTripType::critical) {
                continue;
            }
            const auto tripTemperature = FileSystemRoot::readResolvedInteger(trip.temperature);
            if (tripTemperature && isUsableTripMillidegrees(*tripTemperature)) {
                zone.trips.push_back({trip.type, *tripTemperature});
            }
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// Takes the highest level among the reached trips, whatever their order. With passive trips at
// 80000 and 95000, a zone at 85000 gives 2, one at 72000 gives 1 because 72000 is at least 80000 -
// 10000, and one at 69000 gives 0. A zone with nothing but active trips gives 0, not an empty
// result.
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
            // No later trip can lower the 3, because the hot and passive cases take the maximum
            // with 2.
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
