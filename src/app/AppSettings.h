#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Numeric.h"
#include "base/RawValue.h"

namespace torrivane {

// What the menu-bar label shows. `thermalScore` and `compactAlertOnly` are
// retired: they are still recognised in stored values but always read and
// normalise as `thermalStatus`.
enum class MenuBarInfoMode { none, thermalStatus, temperature, thermalScore, compactAlertOnly };

template <> struct RawValueTable<MenuBarInfoMode> {
    static constexpr auto entries = std::to_array<std::pair<MenuBarInfoMode, std::string_view>>({
        {MenuBarInfoMode::none, "none"},
        {MenuBarInfoMode::thermalStatus, "thermalStatus"},
        {MenuBarInfoMode::temperature, "temperature"},
        {MenuBarInfoMode::thermalScore, "thermalScore"},
        {MenuBarInfoMode::compactAlertOnly, "compactAlertOnly"},
    });
};

// The modes a current preference may hold.
inline constexpr auto selectableModes =
    std::to_array({MenuBarInfoMode::none, MenuBarInfoMode::thermalStatus, MenuBarInfoMode::temperature});

// A stored raw value: the retired modes give `thermalStatus`; titles are no raw values.
std::optional<MenuBarInfoMode> menuBarInfoMode(std::string_view storedValue);

// The System tab picker's modes: `temperature` only with the chip sensors on.
std::vector<MenuBarInfoMode> options(bool experimentalSensorsEnabled);

// The picker's display name ("Icon Only"...).
std::string_view title(MenuBarInfoMode mode);

// The lowest thermal level that may alert.
enum class NotificationMinimumLevel { serious, critical };

template <> struct RawValueTable<NotificationMinimumLevel> {
    static constexpr auto entries = std::to_array<std::pair<NotificationMinimumLevel, std::string_view>>({
        {NotificationMinimumLevel::serious, "serious"},
        {NotificationMinimumLevel::critical, "critical"},
    });
};

// A stored raw value; the old "throttling" gives `serious`.
std::optional<NotificationMinimumLevel> notificationMinimumLevel(std::string_view storedValue);

enum class RecommendationVerbosity { concise, detailed };

template <> struct RawValueTable<RecommendationVerbosity> {
    static constexpr auto entries = std::to_array<std::pair<RecommendationVerbosity, std::string_view>>({
        {RecommendationVerbosity::concise, "concise"},
        {RecommendationVerbosity::detailed, "detailed"},
    });
};

// The user's persisted preferences. Every value in use has passed through
// `normalized()`.
struct AppSettings {
    static constexpr int currentSchemaVersion = 12;

    struct IntegerRange {
        int lowerBound;
        int upperBound;
    };
    static constexpr IntegerRange historyDurationMinutesRange{15, 180};

    int schemaVersion = currentSchemaVersion;
    bool experimentalTemperatureSensorsEnabled = false;
    MenuBarInfoMode menuBarInfoMode = MenuBarInfoMode::none;
    bool showDockIcon = false;
    bool diagnosticLogsEnabled = true;
    bool notificationsEnabled = false;
    NotificationMinimumLevel notificationMinimumLevel = NotificationMinimumLevel::serious;
    RecommendationVerbosity recommendationVerbosity = RecommendationVerbosity::concise;
    bool showProcessOffenders = true;
    bool showContextInsights = true;
    bool historyEnabled = true;
    int historyDurationMinutes = 60;

    // The factory values (already normal).
    static const AppSettings defaultValue;

    static constexpr int clampedHistoryDurationMinutes(int minutes) {
        return clampedInteger(minutes, historyDurationMinutesRange.lowerBound, historyDurationMinutesRange.upperBound);
    }

    // The current schema version, the duration within its range, a selectable
    // mode (`temperature` only with the sensors on) and the consumers shown.
    constexpr AppSettings normalized() const {
        AppSettings result = *this;
        result.schemaVersion = currentSchemaVersion;
        result.historyDurationMinutes = clampedHistoryDurationMinutes(historyDurationMinutes);
        if (result.menuBarInfoMode == MenuBarInfoMode::temperature && !result.experimentalTemperatureSensorsEnabled) {
            result.menuBarInfoMode = MenuBarInfoMode::none;
        }
        if (std::find(selectableModes.begin(), selectableModes.end(), result.menuBarInfoMode) ==
            selectableModes.end()) {
            result.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
        }
        result.showProcessOffenders = true;
        return result;
    }

    bool operator==(const AppSettings&) const = default;
};

inline constexpr AppSettings AppSettings::defaultValue = AppSettings{}.normalized();

} // namespace torrivane
