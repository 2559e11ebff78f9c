#include "platform/linux/ThermalPressureNotifySource.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/linux/ThermalZones.h"

namespace torrivane {

namespace {

constexpr std::string_view coolingFolder = "sys/class/thermal";
constexpr std::string_view cpuFolder = "sys/devices/system/cpu";
constexpr std::string_view throttleCountSuffix = "_throttle_count";

// "cpu0", "cpu17"; not "cpufreq" or "cpuidle".
bool isCpuFolderName(std::string_view name) {
    if (name.size() <= 3 || !name.starts_with("cpu") || name[3] < '0' || name[3] > '9') {
        return false;
    }
    return FileSystemRoot::parseInteger(name.substr(3)).has_value();
}

} // namespace

ThermalPressureNotifySource::ThermalPressureNotifySource(std::filesystem::path root) : root_(std::move(root)) {}

bool ThermalPressureNotifySource::isPassiveCoolingDeviceType(std::string_view type) {
    // Devices that slow the chip down: ACPI processor throttling, cpufreq and
    // devfreq (GPU) cooling, forced idle. Fans ("Fan") and backlights ("LCD")
    // are cooling devices too, but running them costs no performance.
    // The kernel registers these exact names ("cpufreq-cpu0", "thermal-devfreq-0").
    if (type == "Processor") {
        return true;
    }
    constexpr std::array<std::string_view, 7> prefixes{
        "cpufreq", "thermal-cpufreq", "devfreq", "thermal-devfreq", "intel_powerclamp", "idle-", "thermal-idle",
    };
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return type.starts_with(prefix); });
}

ThermalPressureSignals ThermalPressureNotifySource::readSignals() const {
    ThermalPressureSignals signals;
    for (const auto& name : root_.listNumbered(coolingFolder, "cooling_device")) {
        const std::string folder = std::string(coolingFolder) + "/" + name;
        const auto type = root_.readLine(folder + "/type");
        if (!type || !isPassiveCoolingDeviceType(*type)) {
            continue;
        }
        const auto maximum = root_.readInteger(folder + "/max_state");
        if (!maximum || *maximum <= 0) {
            continue;
        }
        // intel_powerclamp reports -1 while idle; a negative, unreadable or
        // out-of-range current state is no cooling.
        const auto current = root_.readInteger(folder + "/cur_state");
        const bool usable = current && *current >= 0 && *current <= *maximum;
        signals.passiveCoolingDevices.push_back({usable ? *current : 0, *maximum});
    }
    for (const auto& cpu : root_.list(cpuFolder)) {
        if (!isCpuFolderName(cpu)) {
            continue;
        }
        const std::string folder = std::string(cpuFolder) + "/" + cpu + "/thermal_throttle";
        for (const auto& file : root_.list(folder)) {
            if (!std::string_view(file).ends_with(throttleCountSuffix)) {
                continue;
            }
            const auto count = root_.readInteger(folder + "/" + file);
            if (count && *count >= 0) {
                signals.throttleCounts.emplace(cpu + "/" + file, static_cast<std::uint64_t>(*count));
            }
        }
    }
    for (const auto& zone : readThermalZones(root_)) {
        signals.hasCriticalTrip = signals.hasCriticalTrip || hasCriticalTrip(zone);
        signals.criticalTripReached = signals.criticalTripReached || hasReachedCriticalTrip(zone);
    }
    return signals;
}

std::uint64_t ThermalPressureNotifySource::rawState(const ThermalPressureSignals& signals, bool newThrottleEvents) {
    // The raw states, from the worst down:
    // 4  a zone at or above its critical trip: the kernel powers off there,
    //    so nothing is beyond it.
    // 3  a passive cooling device at its full range: the chip is held as far
    //    down as the device can take it; more heat can no longer be answered.
    // 2  a device at half its range or more: throttling that costs real speed.
    // 1  a device cooling below half of its range, or throttle events counted
    //    since the previous read: the chip has started to hold itself back.
    //    The counters catch short bursts that no cooling device shows.
    // 0  no device cooling and no new throttle events.
    if (signals.criticalTripReached) {
        return 4;
    }
    std::uint64_t state = newThrottleEvents ? 1 : 0;
    for (const auto& device : signals.passiveCoolingDevices) {
        if (device.maximum <= 0 || device.current <= 0 || device.current > device.maximum) {
            continue;
        }
        // current >= maximum / 2, without doubling a value read from outside.
        const std::uint64_t deviceState = device.current == device.maximum                    ? 3
                                          : device.current >= device.maximum - device.current ? 2
                                                                                              : 1;
        state = std::max(state, deviceState);
    }
    return state;
}

bool ThermalPressureNotifySource::hasNewThrottleEvents(const std::map<std::string, std::uint64_t>& previous,
                                                       const std::map<std::string, std::uint64_t>& current) {
    return std::any_of(current.begin(), current.end(), [&](const auto& entry) {
        const auto before = previous.find(entry.first);
        return before != previous.end() && entry.second > before->second;
    });
}

std::optional<std::int32_t> ThermalPressureNotifySource::registerCheck(std::string_view key) {
    if (key != thermalPressureNotificationKey) {
        return std::nullopt;
    }
    const auto signals = readSignals();
    if (!signals.hasAnySource()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (nextToken_ == std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    const std::int32_t token = nextToken_++;
    countsByToken_[token] = signals.throttleCounts;
    return token;
}

std::optional<std::uint64_t> ThermalPressureNotifySource::getState(std::int32_t token) {
    std::lock_guard lock(mutex_);
    const auto registration = countsByToken_.find(token);
    if (registration == countsByToken_.end()) {
        return std::nullopt;
    }
    auto signals = readSignals();
    if (!signals.hasAnySource()) {
        // Everything that reported pressure is gone: say so rather than
        // claiming the machine is cool.
        return std::nullopt;
    }
    const auto state = rawState(signals, hasNewThrottleEvents(registration->second, signals.throttleCounts));
    registration->second = std::move(signals.throttleCounts);
    return state;
}

void ThermalPressureNotifySource::cancel(std::int32_t token) {
    std::lock_guard lock(mutex_);
    countsByToken_.erase(token);
}

} // namespace torrivane
