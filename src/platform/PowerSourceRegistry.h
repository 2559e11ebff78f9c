#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torrivane {

// A property as the power-source registry holds it. Readers decide what a
// value of the wrong type means, so the registry keeps the type it found.
using PowerSourceRegistryValue = std::variant<bool, std::int64_t, double, std::string>;

// One power-source entry: its properties by name ("BatteryInstalled",
// "Temperature" in tenths of a kelvin, "CurrentCapacity", "MaxCapacity",
// "IsCharging", "FullyCharged", "ExternalConnected").
using PowerSourceRegistryEntry = std::map<std::string, PowerSourceRegistryValue, std::less<>>;

// Everything one look at the power sources tells.
struct PowerSourceRegistrySnapshot {
    std::optional<std::string> providingPowerSourceType;
    std::vector<PowerSourceRegistryEntry> entries;

    bool operator==(const PowerSourceRegistrySnapshot&) const = default;
};

// The machine's power sources: which one provides power now, and the
// registry entries describing the batteries.
class PowerSourceRegistry {
public:
    virtual ~PowerSourceRegistry() = default;

    // "AC Power", "Battery Power", "UPS Power" or "Off Line"; absent when
    // nothing can tell.
    virtual std::optional<std::string> providingPowerSourceType() const = 0;

    // The power-source entries in registry order; empty when there are none.
    virtual std::vector<PowerSourceRegistryEntry> powerSourceEntries() const = 0;

    // Both at one moment. A registry that reads its sources once for both
    // overrides this, so a plug or unplug between two reads cannot mix them.
    virtual PowerSourceRegistrySnapshot snapshot() const { return {providingPowerSourceType(), powerSourceEntries()}; }
};

} // namespace torrivane
