#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QUuid>
#include <nlohmann/json_fwd.hpp>

#include "base/RawValue.h"
#include "platform/Date.h"

namespace torrivane {

enum class DiagnosticLogLevel { debug, info, warning, error };

enum class DiagnosticLogCategory { app, thermal, settings, updates };

template <> struct RawValueTable<DiagnosticLogLevel> {
    static constexpr std::array<std::pair<DiagnosticLogLevel, std::string_view>, 4> entries{{
        {DiagnosticLogLevel::debug, "debug"},
        {DiagnosticLogLevel::info, "info"},
        {DiagnosticLogLevel::warning, "warning"},
        {DiagnosticLogLevel::error, "error"},
    }};
};

template <> struct RawValueTable<DiagnosticLogCategory> {
    static constexpr std::array<std::pair<DiagnosticLogCategory, std::string_view>, 4> entries{{
        {DiagnosticLogCategory::app, "app"},
        {DiagnosticLogCategory::thermal, "thermal"},
        {DiagnosticLogCategory::settings, "settings"},
        {DiagnosticLogCategory::updates, "updates"},
    }};
};

using DiagnosticLogMetadata = std::map<std::string, std::string>;

// One recorded event, as kept in the buffer and in "diagnostic-events.json".
struct DiagnosticLogEvent {
    QUuid id;
    Date timestamp;
    DiagnosticLogLevel level = DiagnosticLogLevel::info;
    DiagnosticLogCategory category = DiagnosticLogCategory::app;
    std::string message;
    DiagnosticLogMetadata metadata;

    bool operator==(const DiagnosticLogEvent&) const = default;
};

// The messages the system records, each written where its trigger happens.
struct DiagnosticLogMessages {
    static constexpr std::string_view appStateInitialized = "App state initialized";
    static constexpr std::string_view diagnosticLogsEnabled = "Diagnostic logs enabled";
    static constexpr std::string_view monitoringPausedByUser = "Monitoring paused by user";
    static constexpr std::string_view monitoringResumedByUser = "Monitoring resumed by user";
    static constexpr std::string_view thermalMonitoringStarted = "Thermal monitoring started";
    static constexpr std::string_view thermalMonitoringStopped = "Thermal monitoring stopped";
    static constexpr std::string_view thermalLevelChanged = "Thermal level changed";
    static constexpr std::string_view thermalNotificationDelivered = "Thermal notification delivered";
    static constexpr std::string_view quitRequestedForOffenderApp = "Quit requested for offender app";
    static constexpr std::string_view forceQuitRequestedForOffenderApp = "Force quit requested for offender app";
    static constexpr std::string_view manualUpdateCheckStarted = "Manual update check started";
    static constexpr std::string_view updateCheckOpenedReleasesPage =
        "Update check opened the releases page because the update framework is not configured";
    static constexpr std::string_view diagnosticLogsExported = "Diagnostic logs exported";
    static constexpr std::string_view diagnosticLogsExportFailed = "Diagnostic logs export failed";
    static constexpr std::string_view launchAtLoginEnabled = "Launch at Login enabled";
    static constexpr std::string_view launchAtLoginDisabled = "Launch at Login disabled";
    static constexpr std::string_view launchAtLoginUpdateFailed = "Launch at Login update failed";
    static constexpr std::string_view settingsResetToDefaults = "Settings reset to defaults";
    // Written to the system log only, never recorded as an event.
    static constexpr std::string_view diagnosticBufferPersistenceFailed = "Diagnostic buffer persistence failed";
};

// The event's form in the buffer file and in exported documents: members
// "category", "id" (upper-case UUID text), "level", "message", "metadata" and
// "timestamp" (ISO 8601 in UTC, whole seconds, "Z").
nlohmann::json encodedDiagnosticLogEvent(const DiagnosticLogEvent& event);

// Nothing unless all six members are there with the right types, the UUID is
// one, the level and category are known raw values and the date parses.
std::optional<DiagnosticLogEvent> decodedDiagnosticLogEvent(const nlohmann::json& object);

// "2024-05-01T12:34:56Z": the date's whole second (the fraction cut off) in UTC.
std::string iso8601Text(Date date);

// An internet date-time ("2024-05-01T12:34:56Z", or with "+02:00" and the like,
// optional fraction); nothing for anything else or an impossible date.
std::optional<Date> dateFromISO8601(std::string_view text);

// The hyphenated upper-case text of a UUID, "0F8FAD5B-D9CB-469F-A165-70867728950E".
std::string uuidText(const QUuid& uuid);

// A UUID from exactly 36 characters of hexadecimal digits and hyphens in the
// 8-4-4-4-12 layout, either case; nothing otherwise.
std::optional<QUuid> uuidFromText(std::string_view text);

} // namespace torrivane
