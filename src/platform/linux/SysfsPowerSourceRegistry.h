#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PowerSourceRegistry.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// What sysfs tells about one folder of /sys/class/power_supply.
struct PowerSupply {
    std::string name;
    std::optional<std::string> type;   // "Battery", "Mains", "USB", "UPS", ...
    std::optional<std::string> scope;  // "System", "Device" or absent
    std::optional<std::string> status; // "Charging", "Discharging", "Not charging", "Full", "Unknown"
    std::optional<std::string> present;
    std::optional<std::int64_t> online;
    std::optional<std::int64_t> capacity; // percent, as read
    std::optional<std::int64_t> energyNow;
    std::optional<std::int64_t> energyFull;
    std::optional<std::int64_t> chargeNow;
    std::optional<std::int64_t> chargeFull;
    std::optional<std::int64_t> temperature; // tenths of a degree Celsius

    bool operator==(const PowerSupply&) const = default;
};

// The power sources from /sys/class/power_supply. Only supplies of the system
// count: a mouse or keyboard battery (scope "Device") never powers the machine.
// A supply's type, scope and the attributes it has are fixed when its driver
// registers it (a battery put in or taken out registers again), so they are
// looked up again only when the folder lists other entries; the values its
// attributes hold are read every time.
class SysfsPowerSourceRegistry final : public PowerSourceRegistry {
public:
    explicit SysfsPowerSourceRegistry(std::filesystem::path root = "/");

    std::optional<std::string> providingPowerSourceType() const override;
    std::vector<PowerSourceRegistryEntry> powerSourceEntries() const override;
    // One read of the supply folders for both.
    PowerSourceRegistrySnapshot snapshot() const override;

    // Every supply folder, sorted by name.
    std::vector<PowerSupply> readSupplies() const;

    // An online mains or USB supply gives "AC Power", otherwise a UPS supply
    // "UPS Power", otherwise a discharging battery "Battery Power"; absent when
    // none of these applies.
    static std::optional<std::string> providingPowerSourceType(const std::vector<PowerSupply>& supplies);

    // One entry per system battery, in name order.
    static std::vector<PowerSourceRegistryEntry> powerSourceEntries(const std::vector<PowerSupply>& supplies);

private:
    // One supply as registered: its fixed values and the files of the others.
    struct SupplyLayout {
        std::string name;
        std::optional<std::string> type;
        std::optional<std::string> scope;
        // The attributes it has of those read every time: their index there, their file.
        std::vector<std::pair<std::size_t, std::filesystem::path>> attributes;
    };
    // Lays out the supplies of a listing; false when one could not be read whole.
    bool layOut(const std::vector<FolderEntry>& entries) const;

    FileSystemRoot root_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<FolderEntry>> laidOutEntries_;
    mutable std::vector<SupplyLayout> supplies_;
};

} // namespace torrivane
