/*
 * Builds the JSON document for a diagnostic export in three stages.
 * `DiagnosticExportContext::current` flattens the build, machine and settings into plain strings,
 * flags and numbers; `make` spreads that snapshot over the document's sections and adds the
 * support identifier and events; `encoded` turns the result into JSON. Nothing here touches a file
 * or a lock: `DiagnosticLogService::exportDiagnostics` passes in the context, gathers the events,
 * dumps the JSON and writes it. When that is refused or fails to encode, `platformError` supplies
 * the error it returns.
 */
#include "app/DiagnosticLogExport.h"

#include <QSysInfo>
#include <nlohmann/json.hpp>

#include "app/ProductInfo.h"
#include "platform/SystemControl.h"

namespace torrivane {

namespace {

// Only a zero-length value is replaced: "" with "dev" gives "dev", while " " stays as it is.
std::string orFallback(std::string value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : std::move(value);
}

} // namespace

// The result owns copies, so later changes to `settings` do not reach it. An empty `model` becomes
// "unknown", but an empty `launchAtLoginStatus` is passed on empty.
DiagnosticExportContext DiagnosticExportContext::current(const AppSettings& settings, std::string launchAtLoginStatus,
                                                         std::string model) {
    DiagnosticExportContext context;
    context.appVersion = orFallback(ProductInfo::version(), fallbackAppVersion);
    context.appBuild = orFallback(ProductInfo::buildNumber(), fallbackAppBuild);
    context.macOSVersion = operatingSystemVersion();
    context.architecture = std::string(buildArchitecture());
    context.model = orFallback(std::move(model), "unknown");
    context.menuBarInfoMode = std::string(toRawValue(settings.menuBarInfoMode));
    context.launchAtLoginStatus = std::move(launchAtLoginStatus);
    context.showDockIcon = settings.showDockIcon;
    context.experimentalSensorsEnabled = settings.experimentalTemperatureSensorsEnabled;
    context.notificationsEnabled = settings.notificationsEnabled;
    // Every level but `critical` is exported as "serious", so a further enumerator would need its
    // own branch here; the verbosity below falls back to "concise" in the same way.
    context.notificationMinimumLevel =
        settings.notificationMinimumLevel == NotificationMinimumLevel::critical ? "critical" : "serious";
    context.recommendationVerbosity =
        settings.recommendationVerbosity == RecommendationVerbosity::detailed ? "detailed" : "concise";
    context.showProcessOffenders = settings.showProcessOffenders;
    context.showContextInsights = settings.showContextInsights;
    context.historyEnabled = settings.historyEnabled;
    context.historyDurationMinutes = settings.historyDurationMinutes;
    context.diagnosticLogsEnabled = settings.diagnosticLogsEnabled;
    return context;
}

std::string DiagnosticExportContext::operatingSystemVersion() {
    // Qt reads the distribution from os-release and the kernel from uname.
    const QString product = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    // A product name that already contains the kernel release stands alone: "Linux 6.1.0" with
    // kernel "6.1.0" stays "Linux 6.1.0" instead of gaining a second ", Linux 6.1.0".
    if (kernel.isEmpty() || product.contains(kernel)) {
        return product.toStdString();
    }
    return (product + QStringLiteral(", Linux ") + kernel).toStdString();
}

// `schemaVersion` is not set here and keeps its default, `currentSchemaVersion`.
DiagnosticLogExport DiagnosticLogExport::make(const DiagnosticExportContext& context, Date exportedAt,
                                              std::string supportID, std::vector<DiagnosticLogEvent> events) {
    DiagnosticLogExport document;
    document.exportedAt = exportedAt;
    document.supportID = std::move(supportID);
    document.app = {context.appVersion, context.appBuild};
    document.system = {context.macOSVersion, context.architecture, context.model};
    // Filled by position, so the order must match the member order of `Settings`. Two neighbouring
    // flags swapped here would still compile and export each under the other's key.
    document.settings = {context.menuBarInfoMode,
                         context.launchAtLoginStatus,
                         context.showDockIcon,
                         context.experimentalSensorsEnabled,
                         context.notificationsEnabled,
                         context.notificationMinimumLevel,
                         context.recommendationVerbosity,
                         context.showProcessOffenders,
                         context.showContextInsights,
                         context.historyEnabled,
                         context.historyDurationMinutes,
                         context.diagnosticLogsEnabled};
    document.events = std::move(events);
    return document;
}

// Each braced pair that starts with a string becomes an object member; one entry of another shape
// would turn its whole object into an array. The library checks UTF-8 when text is dumped, so a
// malformed context string surfaces in `dump()`, which the caller keeps in the same `try`.
nlohmann::json DiagnosticLogExport::encoded() const {
    // Starts as an explicit array so that a document without events has `[]` here; a
    // default-constructed value would give `null`.
    nlohmann::json encodedEvents = nlohmann::json::array();
    for (const auto& event : events) {
        encodedEvents.push_back(encodedDiagnosticLogEvent(event));
    }
    // nlohmann::json keeps object members sorted by key.
    return {
        {"schemaVersion", schemaVersion},
        {"exportedAt", iso8601Text(exportedAt)},
        {"supportID", supportID},
        {"app", {{"version", app.version}, {"build", app.build}}},
        {"system", {{"macOS", system.macOS}, {"architecture", system.architecture}, {"model", system.model}}},
        {"settings",
         {
             {"menuBarInfoMode", settings.menuBarInfoMode},
             {"launchAtLoginStatus", settings.launchAtLoginStatus},
             {"showDockIcon", settings.showDockIcon},
             {"experimentalSensorsEnabled", settings.experimentalSensorsEnabled},
             {"notificationsEnabled", settings.notificationsEnabled},
             {"notificationMinimumLevel", settings.notificationMinimumLevel},
             {"recommendationVerbosity", settings.recommendationVerbosity},
             {"showProcessOffenders", settings.showProcessOffenders},
             {"showContextInsights", settings.showContextInsights},
             {"historyEnabled", settings.historyEnabled},
             {"historyDurationMinutes", settings.historyDurationMinutes},
             {"diagnosticLogsEnabled", settings.diagnosticLogsEnabled},
         }},
        {"events", std::move(encodedEvents)},
    };
}

// The codes are written out by hand and have to follow the enumerators' positions, 0 and 1.
PlatformError platformError(DiagnosticLogExportError error) {
    switch (error) {
    case DiagnosticLogExportError::disabled:
        return {"DiagnosticLogExportError", 0, "Diagnostic logging is turned off."};
    case DiagnosticLogExportError::unavailable:
        return {"DiagnosticLogExportError", 1, "The diagnostic document could not be encoded."};
    }
    // Reached only by a value outside the enumerators; -1 cannot collide with a position.
    return {"DiagnosticLogExportError", -1, "The diagnostic logs could not be exported."};
}

} // namespace torrivane
