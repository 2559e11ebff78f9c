#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/RawValue.h"
#include "platform/Date.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// The active displays of one cycle. A closed lid with an external display in
// use traps heat, which is why the built-in and external counts are kept apart.
class DisplayContextSnapshot {
public:
    // Each count is raised to at least 0.
    constexpr DisplayContextSnapshot(bool isAvailable, int activeDisplayCount, int builtInDisplayCount,
                                     int externalDisplayCount)
        : isAvailable_(isAvailable), activeDisplayCount_(std::max(activeDisplayCount, 0)),
          builtInDisplayCount_(std::max(builtInDisplayCount, 0)),
          externalDisplayCount_(std::max(externalDisplayCount, 0)) {}

    static const DisplayContextSnapshot unavailable;

    // The display list could be read and held at least one display.
    constexpr bool isAvailable() const { return isAvailable_; }
    constexpr int activeDisplayCount() const { return activeDisplayCount_; }
    constexpr int builtInDisplayCount() const { return builtInDisplayCount_; }
    constexpr int externalDisplayCount() const { return externalDisplayCount_; }

    constexpr bool hasExternalDisplay() const { return externalDisplayCount_ > 0; }
    constexpr bool hasBuiltInDisplay() const { return builtInDisplayCount_ > 0; }
    constexpr bool hasMultipleDisplays() const { return activeDisplayCount_ > 1; }

    // No built-in display active but an external one is: the lid is taken to
    // be closed. The history flag and the clamshell insight use this one rule.
    constexpr bool isClamshellLikely() const {
        return isAvailable_ && builtInDisplayCount_ < 1 && externalDisplayCount_ >= 1;
    }

    bool operator==(const DisplayContextSnapshot&) const = default;

private:
    bool isAvailable_;
    int activeDisplayCount_;
    int builtInDisplayCount_;
    int externalDisplayCount_;
};

inline constexpr DisplayContextSnapshot DisplayContextSnapshot::unavailable{false, 0, 0, 0};

enum class PowerSourceKind { acPower, batteryPower, upsPower, offline, unknown };

template <> struct RawValueTable<PowerSourceKind> {
    static constexpr auto entries = std::to_array<std::pair<PowerSourceKind, std::string_view>>({
        {PowerSourceKind::acPower, "acPower"},
        {PowerSourceKind::batteryPower, "batteryPower"},
        {PowerSourceKind::upsPower, "upsPower"},
        {PowerSourceKind::offline, "offline"},
        {PowerSourceKind::unknown, "unknown"},
    });
};

// Ordered by raw value.
enum class BatteryTemperatureLevel { normal = 0, warm = 1, high = 2 };

template <> struct RawValueTable<BatteryTemperatureLevel> {
    static constexpr auto entries = std::to_array<std::pair<BatteryTemperatureLevel, int>>({
        {BatteryTemperatureLevel::normal, 0},
        {BatteryTemperatureLevel::warm, 1},
        {BatteryTemperatureLevel::high, 2},
    });
};

// 40 degrees or more is `high`, 35 or more `warm`, anything else (NaN too) `normal`.
constexpr BatteryTemperatureLevel batteryTemperatureLevel(double celsius) {
    if (celsius >= 40.0) {
        return BatteryTemperatureLevel::high;
    }
    if (celsius >= 35.0) {
        return BatteryTemperatureLevel::warm;
    }
    return BatteryTemperatureLevel::normal;
}

// How the machine is powered and how its battery is doing.
class PowerContextSnapshot {
public:
    // A present battery level is clamped to 0...100; an absent one stays absent.
    constexpr PowerContextSnapshot(bool isAvailable, PowerSourceKind source, std::optional<int> batteryLevelPercent,
                                   std::optional<bool> isCharging, std::optional<bool> isFullyCharged,
                                   bool isLowPowerModeEnabled, std::optional<double> batteryTemperatureCelsius,
                                   std::optional<BatteryTemperatureLevel> batteryTemperatureLevel)
        : isAvailable_(isAvailable), source_(source),
          batteryLevelPercent_(batteryLevelPercent ? std::optional<int>(std::clamp(*batteryLevelPercent, 0, 100))
                                                   : std::nullopt),
          isCharging_(isCharging), isFullyCharged_(isFullyCharged), isLowPowerModeEnabled_(isLowPowerModeEnabled),
          batteryTemperatureCelsius_(batteryTemperatureCelsius), batteryTemperatureLevel_(batteryTemperatureLevel) {}

    static const PowerContextSnapshot unavailable;

    // A battery was found in the power-source registry.
    constexpr bool isAvailable() const { return isAvailable_; }
    constexpr PowerSourceKind source() const { return source_; }
    constexpr std::optional<int> batteryLevelPercent() const { return batteryLevelPercent_; }
    constexpr std::optional<bool> isCharging() const { return isCharging_; }
    constexpr std::optional<bool> isFullyCharged() const { return isFullyCharged_; }
    constexpr bool isLowPowerModeEnabled() const { return isLowPowerModeEnabled_; }
    constexpr std::optional<double> batteryTemperatureCelsius() const { return batteryTemperatureCelsius_; }
    constexpr std::optional<BatteryTemperatureLevel> batteryTemperatureLevel() const {
        return batteryTemperatureLevel_;
    }

    constexpr bool isOnExternalPower() const {
        return source_ == PowerSourceKind::acPower || source_ == PowerSourceKind::upsPower;
    }

    bool operator==(const PowerContextSnapshot&) const = default;

private:
    bool isAvailable_;
    PowerSourceKind source_;
    std::optional<int> batteryLevelPercent_;
    std::optional<bool> isCharging_;
    std::optional<bool> isFullyCharged_;
    bool isLowPowerModeEnabled_;
    std::optional<double> batteryTemperatureCelsius_;
    std::optional<BatteryTemperatureLevel> batteryTemperatureLevel_;
};

inline constexpr PowerContextSnapshot PowerContextSnapshot::unavailable{
    false, PowerSourceKind::unknown, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt};

// How long the thermal level has stayed at or above the threshold.
class SustainedThermalPressureSnapshot {
public:
    // The duration is raised to at least 0; NaN becomes 0.
    constexpr SustainedThermalPressureSnapshot(bool isSustained, double activeDuration,
                                               std::optional<ThermalLevel> currentLevel, ThermalLevel thresholdLevel)
        : isSustained_(isSustained), activeDuration_(activeDuration > 0.0 ? activeDuration : 0.0),
          currentLevel_(currentLevel), thresholdLevel_(thresholdLevel) {}

    static const SustainedThermalPressureSnapshot inactive;

    constexpr bool isSustained() const { return isSustained_; }
    // Seconds since the level first reached the threshold in this stretch.
    constexpr double activeDuration() const { return activeDuration_; }
    // Absent when the cycle had no score.
    constexpr std::optional<ThermalLevel> currentLevel() const { return currentLevel_; }
    constexpr ThermalLevel thresholdLevel() const { return thresholdLevel_; }

    bool operator==(const SustainedThermalPressureSnapshot&) const = default;

private:
    bool isSustained_;
    double activeDuration_;
    std::optional<ThermalLevel> currentLevel_;
    ThermalLevel thresholdLevel_;
};

inline constexpr SustainedThermalPressureSnapshot SustainedThermalPressureSnapshot::inactive{false, 0.0, std::nullopt,
                                                                                             ThermalLevel::serious};

// The context of one monitoring cycle. The alert rules compare whole snapshots
// to see whether their input changed.
struct SystemContextSnapshot {
    DisplayContextSnapshot displays = DisplayContextSnapshot::unavailable;
    PowerContextSnapshot power = PowerContextSnapshot::unavailable;
    SustainedThermalPressureSnapshot sustainedPressure = SustainedThermalPressureSnapshot::inactive;
    Date measuredAt{};

    // Nothing known, measured at the start of 1970: the coordinator's value
    // before the first cycle and after monitoring stops.
    static const SystemContextSnapshot empty;

    bool operator==(const SystemContextSnapshot&) const = default;
};

inline constexpr SystemContextSnapshot SystemContextSnapshot::empty{DisplayContextSnapshot::unavailable,
                                                                    PowerContextSnapshot::unavailable,
                                                                    SustainedThermalPressureSnapshot::inactive, Date{}};

// When pressure counts as sustained: this level or above for this long.
class SustainedThermalPressureConfiguration {
public:
    // The minimum duration is raised to at least 1 second (NaN becomes 1).
    constexpr SustainedThermalPressureConfiguration(ThermalLevel minimumLevel, double minimumDuration)
        : minimumLevel_(minimumLevel), minimumDuration_(minimumDuration >= 1.0 ? minimumDuration : 1.0) {}

    // Exactly these values, with no clamp: what the context engine hands its tracker.
    static constexpr SustainedThermalPressureConfiguration memberwise(ThermalLevel minimumLevel,
                                                                      double minimumDuration) {
        SustainedThermalPressureConfiguration configuration(minimumLevel, 1.0);
        configuration.minimumDuration_ = minimumDuration;
        return configuration;
    }

    // Serious for 120 seconds: what the application uses.
    static const SustainedThermalPressureConfiguration defaultValue;

    constexpr ThermalLevel minimumLevel() const { return minimumLevel_; }
    // Seconds.
    constexpr double minimumDuration() const { return minimumDuration_; }

    bool operator==(const SustainedThermalPressureConfiguration&) const = default;

private:
    ThermalLevel minimumLevel_;
    double minimumDuration_;
};

inline constexpr SustainedThermalPressureConfiguration SustainedThermalPressureConfiguration::defaultValue{
    ThermalLevel::serious, 120.0};

} // namespace torrivane
