/*
 * Takes one reading of the power-source registry per call and derives the source, the battery's
 * charge and its temperature level from it. Registry entries map keys to values of several types,
 * so the battery properties pass through two readers that turn a missing or unsuitable value into
 * an absent one, not a default. A property that can't be read thus leaves its own result empty
 * while the rest of the snapshot is still filled.
 */
#include "sensing/SystemPowerContextProvider.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "sensing/BatteryTemperatureConverter.h"

namespace torrivane {

namespace {

// What one battery entry yielded. An empty field means the registry gave no usable value, which is
// kept apart from false or 0.
struct BatteryValues {
    std::optional<double> temperatureCelsius;
    std::optional<int> levelPercent;
    std::optional<bool> isCharging;
    std::optional<bool> isFullyCharged;
    std::optional<bool> isExternalConnected;
};

// The result points into the entry and is valid only as long as the entry is; null when the key is
// missing.
const PowerSourceRegistryValue* property(const PowerSourceRegistryEntry& entry, std::string_view key) {
    const auto found = entry.find(key);
    return found == entry.end() ? nullptr : &found->second;
}

// The first entry that reports an installed battery.
const PowerSourceRegistryEntry* batteryEntry(const std::vector<PowerSourceRegistryEntry>& entries) {
    const auto found = std::find_if(entries.begin(), entries.end(), [](const PowerSourceRegistryEntry& entry) {
        // Comparing the optional with true rejects an absent property as well as a false one.
        return SystemPowerContextProvider::booleanProperty(entry, "BatteryInstalled") == true;
    });
    return found == entries.end() ? nullptr : &*found;
}

BatteryValues batteryValues(const PowerSourceRegistryEntry& entry) {
    BatteryValues values;
    if (const auto raw = SystemPowerContextProvider::integerProperty(entry, "Temperature")) {
        values.temperatureCelsius = BatteryTemperatureConverter::celsius(*raw);
    }
    const auto current = SystemPowerContextProvider::integerProperty(entry, "CurrentCapacity");
    const auto maximum = SystemPowerContextProvider::integerProperty(entry, "MaxCapacity");
    // The level is a ratio, so either capacity alone leaves it absent.
    if (current && maximum) {
        values.levelPercent = SystemPowerContextProvider::batteryLevelPercent(*current, *maximum);
    }
    values.isCharging = SystemPowerContextProvider::booleanProperty(entry, "IsCharging");
    values.isFullyCharged = SystemPowerContextProvider::booleanProperty(entry, "FullyCharged");
    values.isExternalConnected = SystemPowerContextProvider::booleanProperty(entry, "ExternalConnected");
    return values;
}

} // namespace

// The match is exact in case and spacing: "ac power" gives unknown.
PowerSourceKind powerSourceKind(std::string_view providingPowerSourceType) {
    if (providingPowerSourceType == "AC Power") {
        return PowerSourceKind::acPower;
    }
    if (providingPowerSourceType == "Battery Power") {
        return PowerSourceKind::batteryPower;
    }
    if (providingPowerSourceType == "UPS Power") {
        return PowerSourceKind::upsPower;
    }
    if (providingPowerSourceType == "Off Line") {
        return PowerSourceKind::offline;
    }
    return PowerSourceKind::unknown;
}

SystemPowerContextProvider::SystemPowerContextProvider(std::shared_ptr<const PowerSourceRegistry> registry,
                                                       std::shared_ptr<const LowPowerMode> lowPowerMode)
    : registry_(std::move(registry)), lowPowerMode_(std::move(lowPowerMode)) {}

std::optional<std::int64_t> SystemPowerContextProvider::integerProperty(const PowerSourceRegistryEntry& entry,
                                                                        std::string_view key) {
    const PowerSourceRegistryValue* value = property(entry, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* integer = std::get_if<std::int64_t>(value)) {
        return *integer;
    }
    if (const auto* number = std::get_if<double>(value)) {
        // Truncated toward zero, as a number read as an integer is; values no
        // integer can hold are not integers.
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The range check has to precede the cast, because converting a double that the integer
        // type can't hold is undefined behaviour. 36.9 becomes 36 and -36.9 becomes -36.
        if (std::isfinite(*number) && *number > -limit && *number < limit) {
            return static_cast<std::int64_t>(*number);
        }
    }
    // A boolean ends here as well: it is not read as 0 or 1.
    return std::nullopt;
}

std::optional<bool> SystemPowerContextProvider::booleanProperty(const PowerSourceRegistryEntry& entry,
                                                                std::string_view key) {
    const PowerSourceRegistryValue* value = property(entry, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* flag = std::get_if<bool>(value)) {
        return *flag;
    }
    if (const auto* integer = std::get_if<std::int64_t>(value)) {
        return *integer != 0;
    }
    // NaN is unequal to 0, so without this check it would read as true.
    if (const auto* number = std::get_if<double>(value); number != nullptr && !std::isnan(*number)) {
        return *number != 0.0;
    }
    return std::nullopt;
}

std::optional<int> SystemPowerContextProvider::batteryLevelPercent(std::int64_t current, std::int64_t maximum) {
    // Keeps zero out of the divisor below and rejects negative capacities.
    if (maximum < 1) {
        return std::nullopt;
    }
    // 100 * current fits in 128 bits for every 64-bit current.
    __extension__ using Wide = __int128;
    // For 1 of 8 this is 100, and (200 + 8) / 16 then gives 13, so 12.5 percent rounds up. The
    // sign is set aside first because integer division truncates toward zero, and adding the half
    // works only for values that are not negative.
    const Wide scaled = Wide{current} * 100;
    const Wide magnitude = scaled < 0 ? -scaled : scaled;
    // floor(|x| / m + 1/2) = floor((2|x| + m) / 2m): halves away from zero.
    const Wide roundedMagnitude = (2 * magnitude + maximum) / (Wide{2} * maximum);
    const Wide rounded = scaled < 0 ? -roundedMagnitude : roundedMagnitude;
    // Limited while still wide, since the quotient can exceed an int. 120 of 100 gives 100, and a
    // negative charge gives 0.
    return static_cast<int>(std::clamp<Wide>(rounded, 0, 100));
}

PowerContextSnapshot SystemPowerContextProvider::currentPowerContext() {
    // One look at the sources for both, so the source and the battery agree.
    const auto sources = registry_ ? registry_->snapshot() : PowerSourceRegistrySnapshot{};
    const auto& providingType = sources.providingPowerSourceType;
    PowerSourceKind source = providingType ? powerSourceKind(*providingType) : PowerSourceKind::unknown;

    // Points into sources.entries, so sources must stay alive until batteryValues has copied what
    // it needs.
    const PowerSourceRegistryEntry* battery = batteryEntry(sources.entries);
    const bool lowPowerMode = lowPowerMode_ && lowPowerMode_->isLowPowerModeEnabled();

    // Without a battery the source and Low Power Mode are still reported; just the battery fields
    // are absent.
    if (battery == nullptr) {
        return PowerContextSnapshot(false, source, std::nullopt, std::nullopt, std::nullopt, lowPowerMode, std::nullopt,
                                    std::nullopt);
    }
    const BatteryValues values = batteryValues(*battery);
    // A known providing source is never replaced.
    if (source == PowerSourceKind::unknown && values.isExternalConnected) {
        // An unrecognised source with ExternalConnected false becomes batteryPower. If that
        // property is absent too, the source stays unknown.
        source = *values.isExternalConnected ? PowerSourceKind::acPower : PowerSourceKind::batteryPower;
    }
    std::optional<BatteryTemperatureLevel> temperatureLevel;
    // An absent temperature gives an absent level, not normal; 36 degrees gives warm.
    if (values.temperatureCelsius) {
        temperatureLevel = batteryTemperatureLevel(*values.temperatureCelsius);
    }
    return PowerContextSnapshot(true, source, values.levelPercent, values.isCharging, values.isFullyCharged,
                                lowPowerMode, values.temperatureCelsius, temperatureLevel);
}

} // namespace torrivane
