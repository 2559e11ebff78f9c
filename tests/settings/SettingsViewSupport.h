#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QPalette>
#include <QWidget>

#include "assistant/ThermalHistory.h"
#include "menubar/theme/qt/QtTheme.h"
#include "support/Appearance.h"

namespace torrivane::testing {

// Gives a view the light or dark window appearance it draws itself in.
inline void applyAppearance(QWidget& widget, bool dark) {
    widget.setPalette(appearancePalette(dark));
    widget.setAutoFillBackground(true);
}

inline const char* appearanceName(bool dark) {
    return dark ? "dark" : "light";
}

inline ThermalHistorySample historySample(Date at, ThermalLevel level, std::optional<double> cpu,
                                          std::optional<double> temperature) {
    ThermalHistorySample sample;
    sample.measuredAt = at;
    sample.level = level;
    sample.globalCPUPercent = cpu;
    sample.temperatureCelsius = temperature;
    return sample;
}

// An hour that holds all four levels, a pause of ten minutes and samples
// without a CPU share or a temperature, sampled every 10 s up to `now`:
//   60-45 min ago normal, 45-35 fair, 35-25 paused, 25-12 serious,
//   12-5 critical, the last 5 min fair again.
inline std::vector<ThermalHistorySample> syntheticHour(Date now) {
    std::vector<ThermalHistorySample> samples;
    for (int secondsAgo = 3600; secondsAgo >= 0; secondsAgo -= 10) {
        if (secondsAgo < 35 * 60 && secondsAgo > 25 * 60) {
            continue;
        }
        const double minutesAgo = secondsAgo / 60.0;
        ThermalLevel level = ThermalLevel::fair;
        double cpu = 30;
        double temperature = 62;
        if (minutesAgo > 45) {
            level = ThermalLevel::normal;
            cpu = 18 + 6 * std::sin(secondsAgo / 90.0);
            temperature = 52 + 3 * std::sin(secondsAgo / 200.0);
        } else if (minutesAgo >= 35) {
            level = ThermalLevel::fair;
            cpu = 45 + 10 * std::sin(secondsAgo / 70.0);
            temperature = 66;
        } else if (minutesAgo > 12) {
            level = ThermalLevel::serious;
            cpu = 78 + 8 * std::sin(secondsAgo / 50.0);
            temperature = 88 + 4 * std::sin(secondsAgo / 120.0);
        } else if (minutesAgo > 5) {
            level = ThermalLevel::critical;
            cpu = 96;
            temperature = 104;
        } else {
            cpu = 34;
            temperature = 70 - minutesAgo;
        }
        const Date at = now - std::chrono::duration<double>(secondsAgo);
        std::optional<double> cpuValue = cpu;
        std::optional<double> temperatureValue = temperature;
        // A stretch without sensors and a stretch without a CPU share.
        if (minutesAgo < 42 && minutesAgo > 38) {
            temperatureValue.reset();
        }
        if (minutesAgo < 20 && minutesAgo > 17) {
            cpuValue.reset();
        }
        samples.push_back(historySample(at, level, cpuValue, temperatureValue));
    }
    return samples;
}

} // namespace torrivane::testing
