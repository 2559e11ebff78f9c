/*
 * Turns a thermal reading into a score from 0 to 100 and derives the level, effect intensity and
 * sampling rate from it. The larger of the system part and the hottest sensor's part is compared
 * with the previous score to find the trend, and a rising trend can add a little before the level
 * is chosen. Both parts use the same scale, so the level limits of 25, 60 and 90 apply to either.
 */
#include "sensing/ThermalScorer.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"

namespace torrivane {

namespace {

// Each value lies inside the level band of its verdict: 8 is normal, 35 fair, 75 serious and 95
// critical. A nominal pressure gives 8 even when the state is critical.
int pressurePart(ThermalPressureLevel pressure, SystemThermalState state) {
    switch (pressure) {
    case ThermalPressureLevel::nominal:
        return 8;
    case ThermalPressureLevel::moderate:
        return 35;
    case ThermalPressureLevel::heavy:
        return 75;
    case ThermalPressureLevel::critical:
        return 95;
    case ThermalPressureLevel::unavailable:
        break;
    }
    // The process thermal state counts only when the pressure is unavailable.
    switch (state) {
    case SystemThermalState::nominal:
        return 8;
    case SystemThermalState::fair:
        return 35;
    case SystemThermalState::serious:
        return 75;
    case SystemThermalState::critical:
        return 95;
    case SystemThermalState::unavailable:
        return 0;
    }
    return 0;
}

// The previous score may contain the rise of 3 while the raw score does not. After 50, a raw 56 is
// rising and stored as 59; a second raw 56 then differs by -3 and is stable.
ThermalTrend trendAgainst(int rawScore, const std::optional<ThermalScore>& previousScore) {
    if (!previousScore) {
        return ThermalTrend::stable;
    }
    const int difference = rawScore - previousScore->score();
    if (difference >= 5) {
        return ThermalTrend::rising;
    }
    if (difference <= -5) {
        return ThermalTrend::cooling;
    }
    return ThermalTrend::stable;
}

// Rounds a band's offset. The band's limits keep it within 0...35 for finite
// anchors; the clamp keeps a non-finite anchor from reaching the conversion.
int roundedBandOffset(double value) {
    return static_cast<int>(clampedDouble(std::round(value), 0.0, 35.0));
}

// A new kind must be placed here: no default, so -Wswitch names it.
bool countsTowardHottest(ThermalSensorKind kind) {
    switch (kind) {
    case ThermalSensorKind::cpu:
    case ThermalSensorKind::gpu:
    case ThermalSensorKind::other:
        return true;
    case ThermalSensorKind::battery:
    case ThermalSensorKind::storage:
    case ThermalSensorKind::power:
        return false;
    }
    return false;
}

} // namespace

ThermalScore ThermalScorer::score(const ThermalReading& reading, const std::optional<ThermalScore>& previousScore,
                                  const ThermalTemperatureThresholds& thresholds) const {
    const std::optional<double> hottest = hottestSensorTemperature(reading.temperatures);
    const int temperaturePart = hottest ? temperatureScore(*hottest, thresholds) : 0;
    int raw = std::max(pressurePart(reading.pressureLevel, reading.systemState), temperaturePart);

    const ThermalTrend trend = trendAgainst(raw, previousScore);
    // The addition can reach the next level: after 50, a raw 58 becomes 61, which is serious.
    // Below 25 nothing is added, so a rising 24 stays normal.
    if (trend == ThermalTrend::rising && raw >= 25) {
        raw = std::min(raw + 3, 100);
    }

    ThermalLevel level = ThermalLevel::normal;
    double intensity = 0;
    bool effects = false;
    double samplingHz = 0.5;
    if (raw >= 90) {
        level = ThermalLevel::critical;
    } else if (raw >= 60) {
        level = ThermalLevel::serious;
    } else if (raw >= 25) {
        level = ThermalLevel::fair;
        samplingHz = 1;
    }
    if (raw >= 60) {
        // The lower limit keeps effects visible at the start of the band: 60 would give 0 and gets
        // 0.15, while 80 gives 0.5 and 100 gives 1.
        intensity = std::max(std::min((raw - 60) / 40.0, 1.0), 0.15);
        effects = true;
        samplingHz = 5;
    }

    return ThermalScore(std::min(raw, 100), level, intensity, effects, samplingHz, hottest, reading.dataSource,
                        reading.systemState, reading.pressureLevel, trend, reading.measuredAt);
}

std::optional<double>
ThermalScorer::hottestSensorTemperature(const std::vector<TemperatureReading>& temperatures) const {
    std::optional<double> hottest;
    for (const auto& reading : temperatures) {
        const bool counts = countsTowardHottest(reading.kind);
        // The plausibility test also keeps NaN out; taken as the first value, it would stay the
        // hottest, since no comparison with it is true.
        if (counts && reading.isPlausible() && (!hottest || reading.celsius > *hottest)) {
            hottest = reading.celsius;
        }
    }
    return hottest;
}

// With the default anchors 85, 108 and 115, 50 degrees gives 14, 100 gives 48, 110 gives 70 and
// 130 gives 100. At 114 degrees the result is already 90, the critical level, one degree before
// the critical anchor.
int ThermalScorer::temperatureScore(double celsius, const ThermalTemperatureThresholds& thresholds) const {
    const double t = celsius;
    const double fair = thresholds.fair;
    const double serious = thresholds.serious;
    const double critical = thresholds.critical;
    // NaN fails every band test below and would reach the integer conversion on the last line, so
    // it is answered first.
    if (std::isnan(t)) {
        return 0;
    }
    if (t >= critical) {
        return 95 + static_cast<int>(clampedDouble(std::round((t - critical) / 15.0 * 5.0), 0.0, 5.0));
    }
    if (t >= serious) {
        return 60 + roundedBandOffset((t - serious) / (critical - serious) * 35.0);
    }
    if (t >= fair) {
        return 25 + roundedBandOffset((t - fair) / (serious - fair) * 35.0);
    }
    // Below the fair anchor; the clamp also absorbs a non-positive anchor.
    return static_cast<int>(clampedDouble(std::round(t / fair * 24.0), 0.0, 24.0));
}

} // namespace torrivane
