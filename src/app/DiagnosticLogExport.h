#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/AppSettings.h"
#include "app/DiagnosticLogEvent.h"
#include "platform/Date.h"
#include "platform/PlatformError.h"

namespace torrivane {

// What the coordinator knows at the moment of an export: the program, the
// machine and the preferences as they stand.
struct DiagnosticExportContext {
    static constexpr std::string_view fallbackAppVersion = "0.1.0";
    static constexpr std::string_view fallbackAppBuild = "dev";

    std::string appVersion;
    std::string appBuild;
    // The operating system's name and version.
    std::string macOSVersion;
    std::string architecture;
    std::string model;
    std::string menuBarInfoMode;
    std::string launchAtLoginStatus;
    bool showDockIcon = false;
    bool experimentalSensorsEnabled = false;
    bool notificationsEnabled = false;
    std::string notificationMinimumLevel;
    std::string recommendationVerbosity;
    bool showProcessOffenders = false;
    bool showContextInsights = false;
    bool historyEnabled = false;
    int historyDurationMinutes = 0;
    bool diagnosticLogsEnabled = false;

    bool operator==(const DiagnosticExportContext&) const = default;

    // This build and machine with these preferences: the version and build
    // number of the build (or the fallbacks when it names none), the
    // operating system, the build's architecture.
    static DiagnosticExportContext current(const AppSettings& settings, std::string launchAtLoginStatus,
                                           std::string model);

    // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64": the
    // distribution's name and version, and the kernel's.
    static std::string operatingSystemVersion();
};

// The exported document. Its keys keep the names readers of exported files
// know, "macOS" included.
struct DiagnosticLogExport {
    static constexpr int currentSchemaVersion = 1;

    struct App {
        std::string version;
        std::string build;
        bool operator==(const App&) const = default;
    };
    struct System {
        std::string macOS;
        std::string architecture;
        std::string model;
        bool operator==(const System&) const = default;
    };
    struct Settings {
        std::string menuBarInfoMode;
        std::string launchAtLoginStatus;
        bool showDockIcon = false;
        bool experimentalSensorsEnabled = false;
        bool notificationsEnabled = false;
        std::string notificationMinimumLevel;
        std::string recommendationVerbosity;
        bool showProcessOffenders = false;
        bool showContextInsights = false;
        bool historyEnabled = false;
        int historyDurationMinutes = 0;
        bool diagnosticLogsEnabled = false;
        bool operator==(const Settings&) const = default;
    };

    int schemaVersion = currentSchemaVersion;
    Date exportedAt{};
    std::string supportID;
    App app;
    System system;
    Settings settings;
    std::vector<DiagnosticLogEvent> events;

    static DiagnosticLogExport make(const DiagnosticExportContext& context, Date exportedAt, std::string supportID,
                                    std::vector<DiagnosticLogEvent> events);

    // Members sorted by key, dates in ISO 8601 (UTC, whole seconds), events in
    // the buffer file's form. Throws nlohmann::json::exception when a text is
    // not valid UTF-8.
    nlohmann::json encoded() const;
};

// Why an export wrote nothing, besides the file system's own errors.
enum class DiagnosticLogExportError {
    disabled,    // diagnostic logging is off
    unavailable, // the document could not be encoded
};

// The error as the platform errors are named: its type as the domain and
// the case's position as the code.
PlatformError platformError(DiagnosticLogExportError error);

} // namespace torrivane
