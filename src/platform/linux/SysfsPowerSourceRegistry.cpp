/*
 * Turns the power supply attributes in sysfs into battery entries and the name of the source now
 * providing power. Each query lists the supply folder, rebuilds the cached layout if the listing
 * has changed, and then reads the current values through the cached paths. The static functions
 * work only on the resulting supplies and touch no files. The cache is shared between calls and
 * guarded by a mutex.
 */
#include "platform/linux/SysfsPowerSourceRegistry.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace torrivane {

namespace {

// Written without a leading slash because it is looked up below root_, which need not be the real
// root.
constexpr std::string_view supplyFolder = "sys/class/power_supply";

// sysfs gives tenths of a degree Celsius, the registry tenths of a kelvin.
// 273.15 K is 2731.5 tenths, not a whole number: adding 2732 keeps every
// whole-degree threshold (35 and 40 degrees) on the side it belongs to.
constexpr std::int64_t tenthsCelsiusToTenthsKelvin = 2732;

// A supply without a scope counts as one of the system, since an empty optional differs from
// "Device".
bool isSystemSupply(const PowerSupply& supply) {
    return supply.scope != "Device";
}

// Older kernels name USB chargers by their kind ("USB_C", "USB_PD", "USB_DCP").
bool isMainsLike(const PowerSupply& supply) {
    if (!supply.type) {
        return false;
    }
    const std::string_view type = *supply.type;
    // substr accepts text shorter than four characters: "UPS" stays "UPS" and does not match,
    // while "USB_C" gives "USB_" and does.
    return type == "Mains" || type == "USB" || type.substr(0, 4) == "USB_";
}

// A missing value counts as offline. Values above 1 count as online too, as some chargers report
// 2.
bool isOnline(const PowerSupply& supply) {
    return supply.online.value_or(0) >= 1;
}

bool isSystemBattery(const PowerSupply& supply) {
    return supply.type == "Battery" && isSystemSupply(supply);
}

// Drivers that cannot detect removal leave out `present`: the battery is there.
PowerSourceRegistryValue batteryInstalled(const PowerSupply& supply) {
    if (!supply.present) {
        return true;
    }
    // A number is passed on as an integer and other text as it was read, so "1" becomes 1 and
    // "yes" stays "yes".
    if (const auto number = FileSystemRoot::parseInteger(*supply.present)) {
        return *number;
    }
    return *supply.present;
}

// Reduces the three forms of the value to yes or no: a missing attribute means installed, "0"
// means not installed, and text that is no number also means not installed.
bool isInstalled(const PowerSupply& supply) {
    const auto value = batteryInstalled(supply);
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    const auto* number = std::get_if<std::int64_t>(&value);
    return number != nullptr && *number != 0;
}

// For "Charging" as the true status, "Charging" gives true, "Full" gives false and "Unknown" gives
// nothing, so the caller can leave the entry out instead of claiming false.
std::optional<bool> statusFlag(const std::optional<std::string>& status, std::string_view trueStatus) {
    constexpr std::string_view knownStatuses[] = {"Charging", "Discharging", "Not charging", "Full"};
    if (!status || std::find(std::begin(knownStatuses), std::end(knownStatuses), *status) == std::end(knownStatuses)) {
        return std::nullopt; // "Unknown" or anything else says nothing
    }
    return *status == trueStatus;
}

// The kernel's own percentage first; the energy or charge pair otherwise.
// A percentage outside 0-100 is firmware nonsense (9223372036854775807, -5),
// not a full or empty battery.
void addCapacities(const PowerSupply& supply, PowerSourceRegistryEntry& entry) {
    // Both values are set from the same pair, so an energy reading is never set against a charge
    // capacity. An energy pair of 30000000 and 50000000 is passed on unscaled; the ratio, 60
    // percent, is what counts.
    std::optional<std::int64_t> current;
    std::optional<std::int64_t> maximum;
    if (supply.capacity && *supply.capacity >= 0 && *supply.capacity <= 100) {
        current = supply.capacity;
        maximum = 100;
    } else if (supply.energyNow && supply.energyFull) {
        current = supply.energyNow;
        maximum = supply.energyFull;
    } else if (supply.chargeNow && supply.chargeFull) {
        current = supply.chargeNow;
        maximum = supply.chargeFull;
    }
    if (current && maximum) {
        entry.emplace("CurrentCapacity", *current);
        entry.emplace("MaxCapacity", *maximum);
    }
}

// Nothing means that no mains-like system supply reported its state. False means that at least one
// did and none is online.
std::optional<bool> externalConnected(const std::vector<PowerSupply>& supplies) {
    std::optional<bool> connected;
    for (const auto& supply : supplies) {
        if (isSystemSupply(supply) && isMainsLike(supply) && supply.online) {
            connected = connected.value_or(false) || isOnline(supply);
        }
    }
    return connected;
}

// The attributes read every time, each into its field.
struct VariableAttribute {
    // Each table row sets exactly one of the two member pointers, which decides whether the file
    // is read as text or as an integer.
    std::string_view file;
    std::optional<std::string> PowerSupply::*text = nullptr;
    std::optional<std::int64_t> PowerSupply::*integer = nullptr;
};
// Layouts refer to these rows by index, so the table serves both to find the files and to place
// their values.
constexpr VariableAttribute variableAttributes[] = {
    {"status", &PowerSupply::status, nullptr},        {"present", &PowerSupply::present, nullptr},
    {"online", nullptr, &PowerSupply::online},        {"capacity", nullptr, &PowerSupply::capacity},
    {"energy_now", nullptr, &PowerSupply::energyNow}, {"energy_full", nullptr, &PowerSupply::energyFull},
    {"charge_now", nullptr, &PowerSupply::chargeNow}, {"charge_full", nullptr, &PowerSupply::chargeFull},
    {"temp", nullptr, &PowerSupply::temperature},
};

} // namespace

SysfsPowerSourceRegistry::SysfsPowerSourceRegistry(std::filesystem::path root) : root_(std::move(root)) {}

// Rebuilds supplies_ from scratch; the caller must hold mutex_.
bool SysfsPowerSourceRegistry::layOut(const std::vector<FolderEntry>& entries) const {
    supplies_.clear();
    bool complete = true;
    for (const auto& entry : entries) {
        const std::string folder = std::string(supplyFolder) + "/" + entry.name + "/";
        const auto files = root_.list(folder);
        // binary_search needs the file names in sorted order.
        const auto has = [&](std::string_view file) { return std::binary_search(files.begin(), files.end(), file); };
        SupplyLayout supply;
        supply.name = entry.name;
        supply.type = root_.readLine(folder + "type");
        supply.scope = root_.readLine(folder + "scope");
        // A missing type or scope file is a valid answer, but one that is listed and gave no line
        // makes the layout incomplete. The remaining supplies are still laid out.
        complete = complete && (supply.type || !has("type")) && (supply.scope || !has("scope"));
        for (std::size_t index = 0; index < std::size(variableAttributes); ++index) {
            const std::string_view file = variableAttributes[index].file;
            if (has(file)) {
                // Resolved once here, so later reads can go straight to the file. Attributes the
                // supply lacks are left out and stay empty in every reading.
                supply.attributes.emplace_back(index, root_.resolve(folder + std::string(file)));
            }
        }
        supplies_.push_back(std::move(supply));
    }
    return complete;
}

std::vector<PowerSupply> SysfsPowerSourceRegistry::readSupplies() const {
    auto entries = root_.listEntries(supplyFolder);
    // Held until the values are read as well, because the loop below walks supplies_, which
    // another call could otherwise rebuild.
    std::lock_guard lock(mutex_);
    // An empty laidOutEntries_ differs from any listing, even an empty one, so the first call
    // always lays out. An incomplete layout is still used for this reading.
    if (laidOutEntries_ != entries) {
        // A supply that did not read whole is looked at again next time.
        laidOutEntries_ = layOut(entries) ? std::optional(std::move(entries)) : std::nullopt;
    }
    std::vector<PowerSupply> supplies;
    supplies.reserve(supplies_.size());
    for (const auto& layout : supplies_) {
        PowerSupply supply;
        supply.name = layout.name;
        supply.type = layout.type;
        supply.scope = layout.scope;
        for (const auto& [index, path] : layout.attributes) {
            const VariableAttribute& attribute = variableAttributes[index];
            if (attribute.text != nullptr) {
                supply.*(attribute.text) = FileSystemRoot::readResolvedLine(path);
            } else {
                supply.*(attribute.integer) = FileSystemRoot::readResolvedInteger(path);
            }
        }
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

std::optional<std::string>
SysfsPowerSourceRegistry::providingPowerSourceType(const std::vector<PowerSupply>& supplies) {
    const auto any = [&](auto predicate) { return std::any_of(supplies.begin(), supplies.end(), predicate); };
    // The order of these tests sets the priority: with a charger online, a battery that reports
    // "Discharging" still gives "AC Power".
    if (any([](const PowerSupply& s) { return isSystemSupply(s) && isMainsLike(s) && isOnline(s); })) {
        return "AC Power";
    }
    // A UPS without a present attribute counts as there; only an explicit "0" rules it out.
    if (any([](const PowerSupply& s) { return isSystemSupply(s) && s.type == "UPS" && s.present != "0"; })) {
        return "UPS Power";
    }
    // With no charger or UPS, a battery that is "Full" or "Not charging" does not count as the
    // provider, so the result can be nothing.
    if (any([](const PowerSupply& s) { return isSystemBattery(s) && isInstalled(s) && s.status == "Discharging"; })) {
        return "Battery Power";
    }
    return std::nullopt;
}

std::vector<PowerSourceRegistryEntry>
SysfsPowerSourceRegistry::powerSourceEntries(const std::vector<PowerSupply>& supplies) {
    // Worked out once over all supplies, because the charger is a separate supply and its state
    // applies to each battery alike.
    const std::optional<bool> external = externalConnected(supplies);
    std::vector<PowerSourceRegistryEntry> entries;
    for (const auto& supply : supplies) {
        if (!isSystemBattery(supply)) {
            continue;
        }
        PowerSourceRegistryEntry entry;
        entry.emplace("BatteryInstalled", batteryInstalled(supply));
        // The bound keeps the addition from overflowing on an absurd reading. A normal one of 250,
        // or 25.0 degrees, becomes 2982.
        if (supply.temperature &&
            *supply.temperature <= std::numeric_limits<std::int64_t>::max() - tenthsCelsiusToTenthsKelvin) {
            entry.emplace("Temperature", *supply.temperature + tenthsCelsiusToTenthsKelvin);
        }
        addCapacities(supply, entry);
        if (const auto charging = statusFlag(supply.status, "Charging")) {
            entry.emplace("IsCharging", *charging);
        }
        if (const auto full = statusFlag(supply.status, "Full")) {
            entry.emplace("FullyCharged", *full);
        }
        if (external) {
            entry.emplace("ExternalConnected", *external);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Reads the supplies afresh, so a separate call to powerSourceEntries may see a different state.
std::optional<std::string> SysfsPowerSourceRegistry::providingPowerSourceType() const {
    return providingPowerSourceType(readSupplies());
}

std::vector<PowerSourceRegistryEntry> SysfsPowerSourceRegistry::powerSourceEntries() const {
    return powerSourceEntries(readSupplies());
}

// Both answers come from the same reading, so a charger plugged in meanwhile cannot make them
// disagree.
PowerSourceRegistrySnapshot SysfsPowerSourceRegistry::snapshot() const {
    const auto supplies = readSupplies();
    return {providingPowerSourceType(supplies), powerSourceEntries(supplies)};
}

} // namespace torrivane
