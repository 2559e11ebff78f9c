#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RawValue.h"
#include "platform/Date.h"

namespace torrivane {

// The system's own four-step verdict, ordered by raw value; the history stores
// the bare integer.
enum class ThermalLevel { normal = 0, fair = 1, serious = 2, critical = 3 };

enum class ThermalDataSource { official, betaSensors, mixed, unavailable };

// The process-information thermal state of the operating system.
enum class SystemThermalState { nominal, fair, serious, critical, unavailable };

// The operating system's thermal pressure level.
enum class ThermalPressureLevel { nominal, moderate, heavy, critical, unavailable };

enum class ThermalTrend { stable, rising, cooling };

enum class ThermalSensorKind { cpu, gpu, battery, storage, power, other };

template <> struct RawValueTable<ThermalLevel> {
    static constexpr auto entries = std::to_array<std::pair<ThermalLevel, int>>({
        {ThermalLevel::normal, 0},
        {ThermalLevel::fair, 1},
        {ThermalLevel::serious, 2},
        {ThermalLevel::critical, 3},
    });
};

template <> struct RawValueTable<ThermalDataSource> {
    static constexpr auto entries = std::to_array<std::pair<ThermalDataSource, std::string_view>>({
        {ThermalDataSource::official, "official"},
        {ThermalDataSource::betaSensors, "betaSensors"},
        {ThermalDataSource::mixed, "mixed"},
        {ThermalDataSource::unavailable, "unavailable"},
    });
};

template <> struct RawValueTable<SystemThermalState> {
    static constexpr auto entries = std::to_array<std::pair<SystemThermalState, std::string_view>>({
        {SystemThermalState::nominal, "nominal"},
        {SystemThermalState::fair, "fair"},
        {SystemThermalState::serious, "serious"},
        {SystemThermalState::critical, "critical"},
        {SystemThermalState::unavailable, "unavailable"},
    });
};

template <> struct RawValueTable<ThermalPressureLevel> {
    static constexpr auto entries = std::to_array<std::pair<ThermalPressureLevel, std::string_view>>({
        {ThermalPressureLevel::nominal, "nominal"},
        {ThermalPressureLevel::moderate, "moderate"},
        {ThermalPressureLevel::heavy, "heavy"},
        {ThermalPressureLevel::critical, "critical"},
        {ThermalPressureLevel::unavailable, "unavailable"},
    });
};

template <> struct RawValueTable<ThermalTrend> {
    static constexpr auto entries = std::to_array<std::pair<ThermalTrend, std::string_view>>({
        {ThermalTrend::stable, "stable"},
        {ThermalTrend::rising, "rising"},
        {ThermalTrend::cooling, "cooling"},
    });
};

template <> struct RawValueTable<ThermalSensorKind> {
    static constexpr auto entries = std::to_array<std::pair<ThermalSensorKind, std::string_view>>({
        {ThermalSensorKind::cpu, "cpu"},
        {ThermalSensorKind::gpu, "gpu"},
        {ThermalSensorKind::battery, "battery"},
        {ThermalSensorKind::storage, "storage"},
        {ThermalSensorKind::power, "power"},
        {ThermalSensorKind::other, "other"},
    });
};

// What a sensor measures, from its product name: the first rule whose
// substring the lower-cased name contains decides (battery, storage, gpu, cpu,
// power), otherwise `other`.
ThermalSensorKind thermalSensorKind(std::string_view sensorName);

// One sensor temperature. Sensors sharing a product name share an id.
struct TemperatureReading {
    std::string id;
    std::string label;
    double celsius = 0;
    ThermalSensorKind kind = ThermalSensorKind::other;

    // -40 to 130 degrees, both included; NaN is not plausible.
    bool isPlausible() const { return celsius >= -40.0 && celsius <= 130.0; }

    bool operator==(const TemperatureReading&) const = default;
};

// One raw thermal observation.
struct ThermalReading {
    SystemThermalState systemState = SystemThermalState::unavailable;
    ThermalPressureLevel pressureLevel = ThermalPressureLevel::unavailable;
    std::vector<TemperatureReading> temperatures;
    ThermalDataSource dataSource = ThermalDataSource::unavailable;
    Date measuredAt{};

    // A new reading with the plausible sensor temperatures appended; the
    // receiver is unchanged. With none plausible the reading comes back as is.
    ThermalReading merging(const std::vector<TemperatureReading>& sensorTemperatures) const;

    bool operator==(const ThermalReading&) const = default;
};

// Anchors of the scorer's temperature curve, in degrees Celsius. No clamp and
// no required order: the scorer handles equal or out-of-order anchors.
struct ThermalTemperatureThresholds {
    double fair = 85;
    double serious = 108;
    double critical = 115;

    static const ThermalTemperatureThresholds defaultValue;

    bool operator==(const ThermalTemperatureThresholds&) const = default;
};

inline constexpr ThermalTemperatureThresholds ThermalTemperatureThresholds::defaultValue{85, 108, 115};

// The per-sample input of the thermal engine.
struct ThermalEngineConfiguration {
    bool usesExperimentalSensors = false;
    ThermalTemperatureThresholds thresholds = ThermalTemperatureThresholds::defaultValue;

    bool operator==(const ThermalEngineConfiguration&) const = default;
};

// The result of one thermal sample. The constructor clamps the score to
// 0...100, the intensity to 0...1 and the sampling rate to 0.2...5 Hz.
class ThermalScore {
public:
    ThermalScore(int score, ThermalLevel level, double effectIntensity, bool shouldTriggerEffects,
                 double recommendedSamplingHz, std::optional<double> temperatureCelsius, ThermalDataSource dataSource,
                 SystemThermalState systemState, ThermalPressureLevel pressureLevel, ThermalTrend trend,
                 Date measuredAt);

    int score() const { return score_; }
    ThermalLevel level() const { return level_; }
    double effectIntensity() const { return effectIntensity_; }
    bool shouldTriggerEffects() const { return shouldTriggerEffects_; }
    double recommendedSamplingHz() const { return recommendedSamplingHz_; }
    std::optional<double> temperatureCelsius() const { return temperatureCelsius_; }
    ThermalDataSource dataSource() const { return dataSource_; }
    SystemThermalState systemState() const { return systemState_; }
    ThermalPressureLevel pressureLevel() const { return pressureLevel_; }
    ThermalTrend trend() const { return trend_; }
    Date measuredAt() const { return measuredAt_; }

    bool operator==(const ThermalScore&) const = default;

private:
    int score_;
    ThermalLevel level_;
    double effectIntensity_;
    bool shouldTriggerEffects_;
    double recommendedSamplingHz_;
    std::optional<double> temperatureCelsius_;
    ThermalDataSource dataSource_;
    SystemThermalState systemState_;
    ThermalPressureLevel pressureLevel_;
    ThermalTrend trend_;
    Date measuredAt_;
};

} // namespace torrivane
