#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

enum class ThermalTripType { critical, hot, passive, active };

struct ThermalTripPoint {
    ThermalTripType type = ThermalTripType::active;
    std::int64_t millidegrees = 0;

    bool operator==(const ThermalTripPoint&) const = default;
};

// One `/sys/class/thermal/thermal_zone*` folder as read. Only usable values
// are kept: a zone whose temperature cannot be read or is absurd has none,
// and disabled or invalid trip points are left out.
struct ThermalZone {
    std::string name; // "thermal_zone3"
    std::string type; // "x86_pkg_temp", "acpitz"
    std::optional<std::int64_t> millidegrees;
    std::vector<ThermalTripPoint> trips;

    bool operator==(const ThermalZone&) const = default;
};

// The zones in numeric order. Nothing read here is fatal: unreadable,
// empty, non-numeric or absurd files are skipped, and so is a zone that
// vanishes while it is being read.
std::vector<ThermalZone> readThermalZones(const FileSystemRoot& root);

// Which trip points a read takes.
enum class ThermalTripSelection { all, critical };

// Reads the zones again and again, as `readThermalZones` does, without
// reading again what cannot change while a zone exists: its type, its trip
// points and their types are fixed when the driver registers it. The zones
// folder is listed on every read; a zone that comes, goes or is registered
// again (a new identity under the same name) makes it start over from the
// folders, and so does a type that could not be read. Temperatures, trip
// temperatures included (some are writable), are read every time.
// One read at a time.
class ThermalZoneReader {
public:
    explicit ThermalZoneReader(FileSystemRoot root);

    // The zones from the given listing of the zones folder, or from a fresh
    // one; `critical` leaves out the trips of every other type.
    std::vector<ThermalZone> read(ThermalTripSelection selection = ThermalTripSelection::all);
    std::vector<ThermalZone> read(const std::vector<FolderEntry>& folder, ThermalTripSelection selection);

    const FileSystemRoot& root() const { return root_; }

private:
    struct TripLayout {
        ThermalTripType type = ThermalTripType::active;
        std::filesystem::path temperature;
    };
    struct ZoneLayout {
        std::string name;
        std::string type;
        std::filesystem::path temperature;
        std::vector<TripLayout> trips;
    };

    void layOut(const std::vector<FolderEntry>& zoneEntries);

    FileSystemRoot root_;
    std::mutex mutex_;
    std::optional<std::vector<FolderEntry>> laidOutEntries_;
    std::vector<ZoneLayout> zones_;
};

// A kernel temperature in millidegrees that a zone can really be at: -40 to
// 130 degrees, the same range the sensor readings are held to.
bool isPlausibleZoneMillidegrees(std::int64_t millidegrees);

// Trip points are set by firmware and drivers: 0 means "not set" (for example
// x86_pkg_temp's two writable passive trips) and drivers mark unused trips
// below absolute zero (iwlwifi's -274000). Only a trip above 0 and at most
// 130 degrees is a real one.
bool isUsableTripMillidegrees(std::int64_t millidegrees);

std::optional<ThermalTripType> thermalTripType(std::string_view kernelName);

// The zone's state against its own trips, 0 to 3; no value without a
// temperature or without a usable trip point.
//   3: at or above a critical trip (the kernel shuts down here);
//   2: at or above a hot or passive trip (passive cooling is engaged);
//   1: within 10 degrees below the lowest passive trip (about to throttle);
//   0: cooler than that.
std::optional<std::int64_t> thermalZoneState(const ThermalZone& zone);

// At or above one of its critical trips.
bool hasReachedCriticalTrip(const ThermalZone& zone);

bool hasCriticalTrip(const ThermalZone& zone);

} // namespace torrivane
