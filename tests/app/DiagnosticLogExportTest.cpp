/*
 * Exercises the diagnostic export from the service down to the written file, along with the file
 * name, the context and the save dialog around it. The fixture switches logging on in its
 * constructor, so its tests start with one recorded event, and it gives the service a clock that a
 * test moves by assigning now. A test then exports to a temporary folder and reads the file back,
 * with Python or nlohmann. Recording the export comes after writing, so an export shows up only in
 * the next document. The remaining tests need no fixture and call static functions directly.
 */
#include "app/DiagnosticLogExport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/DiagnosticLogService.h"
#include "app/QtSavePanel.h"
#include "platform/SystemControl.h"
#include "support/DiagnosticLogTestSupport.h"
#include "support/InMemoryUserDefaults.h"
#include "support/RecordingSystemLog.h"
#include "support/Screenshot.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::messages;
using testing::fileContents;

using ::testing::ElementsAre;

// The Python check in the first test repeats these values literally, so a change here needs the
// same change there.
DiagnosticExportContext sampleContext() {
    DiagnosticExportContext context;
    context.appVersion = "1.2.3";
    context.appBuild = "45";
    context.macOSVersion = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";
    context.architecture = "x86_64";
    context.model = "MacBookAir10,1";
    context.menuBarInfoMode = "thermalScore";
    context.launchAtLoginStatus = "On";
    context.showDockIcon = true;
    context.experimentalSensorsEnabled = true;
    context.notificationsEnabled = false;
    context.notificationMinimumLevel = "critical";
    context.recommendationVerbosity = "detailed";
    context.showProcessOffenders = false;
    context.showContextInsights = true;
    context.historyEnabled = false;
    context.historyDurationMinutes = 90;
    context.diagnosticLogsEnabled = true;
    return context;
}

class DiagnosticLogExportTest : public ::testing::Test {
protected:
    static constexpr double start = 1'714'560'000; // 2024-05-01T10:40:00Z

    // configure(true) records "Diagnostic logs enabled", the first event the tests below count on.
    DiagnosticLogExportTest() { service.configure(true); }

    // Runs a Python check on an exported file; the file is its first argument.
    void checkWithPython(const char* script, const std::filesystem::path& file) {
        QProcess python;
        python.start("python3", {"-c", script, QString::fromStdString(file.string())});
        // False when python3 cannot be started or takes over 30 s. The assertion leaves only this
        // helper; the test is marked failed but goes on.
        ASSERT_TRUE(python.waitForFinished(30'000));
        // A failed assert in the script ends Python with exit code 1, and its traceback becomes
        // the message here.
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    testing::TemporaryDirectory directory;
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
    Date now = dateFromSecondsSince1970(start);
    // Declared last because it is built from the defaults, the folder and the log above. Its clock
    // captures this and reads now on each call, so assigning now moves time for the service.
    DiagnosticLogService service{defaults, directory.path() / "Torrivane", systemLog, [this] { return now; }};
};

TEST_F(DiagnosticLogExportTest, TheDocumentHasExactlyItsKeysAndTheContextsValues) {
    service.log(DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal, "Thermal level changed",
                {{"level", "serious"}});
    const auto file = directory.path() / "export.json";
    ASSERT_EQ(service.exportDiagnostics(file, sampleContext()), std::nullopt);

    // Comparing sorted key lists makes an extra key fail as well as a missing one. The identifier
    // must be an uppercase UUID with hyphens. Key order is checked on the raw text, by the
    // positions of "app", "events" and "system".
    const char* check = R"(
import json, re, sys, uuid
document = json.load(open(sys.argv[1], encoding="utf-8"))
assert sorted(document) == ["app", "events", "exportedAt", "schemaVersion", "settings", "supportID", "system"], document
assert document["schemaVersion"] == 1
assert document["exportedAt"] == "2024-05-01T10:40:00Z", document["exportedAt"]
assert str(uuid.UUID(document["supportID"])).upper() == document["supportID"]
assert document["app"] == {"version": "1.2.3", "build": "45"}, document["app"]
assert document["system"] == {"macOS": "Debian GNU/Linux 12 (bookworm), Linux 6.1.0", "architecture": "x86_64",
                              "model": "MacBookAir10,1"}, document["system"]
assert document["settings"] == {
    "menuBarInfoMode": "thermalScore", "launchAtLoginStatus": "On", "showDockIcon": True,
    "experimentalSensorsEnabled": True, "notificationsEnabled": False, "notificationMinimumLevel": "critical",
    "recommendationVerbosity": "detailed", "showProcessOffenders": False, "showContextInsights": True,
    "historyEnabled": False, "historyDurationMinutes": 90, "diagnosticLogsEnabled": True}, document["settings"]
assert [event["message"] for event in document["events"]] == ["Diagnostic logs enabled", "Thermal level changed"]
for event in document["events"]:
    assert sorted(event) == ["category", "id", "level", "message", "metadata", "timestamp"], event
assert document["events"][1]["metadata"] == {"level": "serious"}
text = open(sys.argv[1], encoding="utf-8").read()
assert text.index('"app"') < text.index('"events"') < text.index('"system"'), "members sorted by key"
)";
    checkWithPython(check, file);
    // The export itself is recorded after the document was written.
    EXPECT_THAT(messages(service.events()),
                ElementsAre("Diagnostic logs enabled", "Thermal level changed", "Diagnostic logs exported"));
    EXPECT_EQ(service.events().back().category, DiagnosticLogCategory::settings);
}

TEST_F(DiagnosticLogExportTest, ASecondExportKeepsTheSupportIDAndHoldsTheFirstExportsEvent) {
    const auto first = directory.path() / "first.json";
    const auto second = directory.path() / "second.json";
    {
        // An older file under the chosen name is replaced.
        std::ofstream old(second);
        // The inner block closes the stream, so the old text is on disk before the export replaces
        // it.
        old << "an older export";
    }
    ASSERT_EQ(service.exportDiagnostics(first, sampleContext()), std::nullopt);
    ASSERT_EQ(service.exportDiagnostics(second, sampleContext()), std::nullopt);

    const auto firstDocument = nlohmann::json::parse(fileContents(first));
    const auto secondDocument = nlohmann::json::parse(fileContents(second));
    EXPECT_EQ(firstDocument["supportID"], secondDocument["supportID"]);
    // The identifier is kept in the user defaults, which is why both documents carry the same one.
    EXPECT_EQ(defaults.string(DiagnosticLogService::supportIDKey), firstDocument["supportID"].get<std::string>());
    EXPECT_EQ(firstDocument["events"].size(), 1u);
    ASSERT_EQ(secondDocument["events"].size(), 2u);
    EXPECT_EQ(secondDocument["events"][1]["message"], "Diagnostic logs exported");
}

TEST_F(DiagnosticLogExportTest, AnExpiredEventStillInMemoryIsExported) {
    // Seven days are 604,800 s, so this is one second later. Exporting does not prune: the
    // document still has the event, which disappears only when the export is recorded.
    now = dateFromSecondsSince1970(start + 604'801); // the first event is now past the retention
    const auto file = directory.path() / "export.json";
    ASSERT_EQ(service.exportDiagnostics(file, sampleContext()), std::nullopt);
    const auto document = nlohmann::json::parse(fileContents(file));
    ASSERT_EQ(document["events"].size(), 1u);
    EXPECT_EQ(document["events"][0]["message"], "Diagnostic logs enabled");
    // Recording the export pruned it.
    EXPECT_THAT(messages(service.events()), ElementsAre("Diagnostic logs exported"));
}

TEST_F(DiagnosticLogExportTest, FailuresWriteNothingAndRecordNothing) {
    directory.write("a-file", "not a folder");
    struct Case {
        const char* name;
        std::filesystem::path destination;
        std::string summary;
    };
    // On Linux the codes are 20 for ENOTDIR, 2 for ENOENT and 21 for EISDIR. The last destination
    // is the temporary folder itself.
    const Case cases[] = {
        // No one, root included, can create a file inside a regular file.
        {"inside a regular file", directory.path() / "a-file" / "export.json", "POSIX#20"},
        {"a folder that does not exist", directory.path() / "missing" / "export.json", "POSIX#2"},
        {"a folder in the file's place", directory.path(), "POSIX#21"},
    };
    for (const auto& testCase : cases) {
        const auto error = service.exportDiagnostics(testCase.destination, sampleContext());
        ASSERT_TRUE(error) << testCase.name;
        EXPECT_EQ(DiagnosticLogService::errorSummary(*error), testCase.summary) << testCase.name;
        EXPECT_FALSE(error->localizedDescription.empty());
    }
    // The export does not create a missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "missing"));
    // Still just the constructor's event, as the service does not record these failures itself.
    EXPECT_THAT(messages(service.events()), ElementsAre("Diagnostic logs enabled"));

    // A stored support identifier that is not text cannot be encoded.
    defaults.set(DiagnosticLogService::supportIDKey, std::string("\xff\xfe"));
    const auto file = directory.path() / "export.json";
    const auto unavailable = service.exportDiagnostics(file, sampleContext());
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(DiagnosticLogService::errorSummary(*unavailable), "DiagnosticLogExportError#1");
    EXPECT_FALSE(std::filesystem::exists(file));

    // The unusable identifier is still stored, yet the code is now 0 and not 1: being switched off
    // is checked ahead of the identifier.
    service.configure(false);
    const auto disabled = service.exportDiagnostics(file, sampleContext());
    ASSERT_TRUE(disabled);
    EXPECT_EQ(DiagnosticLogService::errorSummary(*disabled), "DiagnosticLogExportError#0");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Switching logs off also empties the events in memory.
    EXPECT_TRUE(service.events().empty());
}

TEST(DiagnosticLogExportNames, TheProposedFileNameUsesTheDateInTheUsersTimeZone) {
    const char* saved = std::getenv("TZ");
    // Copied into a string because setenv may overwrite what getenv points to; an optional without
    // a value remembers that TZ was not set at all.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* timeZone;
        double seconds;
        std::string name;
    };
    // In a POSIX TZ value the sign is reversed: JST-9 is nine hours ahead of UTC, so 23:30 becomes
    // 08:30 the next day, and PST8 is eight behind, so 05:00 becomes 21:00 the day before. The
    // -0.5 case needs rounding down; cutting it to 0 would give 1970-01-01.
    const Case cases[] = {
        {"UTC0", 1'710'113'400, "torrivane-diagnostics-2024-03-10.json"},  // 2024-03-10T23:30:00Z
        {"JST-9", 1'710'113'400, "torrivane-diagnostics-2024-03-11.json"}, // already the next day
        {"PST8", 1'709'269'200, "torrivane-diagnostics-2024-02-29.json"},  // 2024-03-01T05:00:00Z, the day before
        {"UTC0", 0, "torrivane-diagnostics-1970-01-01.json"},
        {"UTC0", -0.5, "torrivane-diagnostics-1969-12-31.json"},
    };
    // Setting TZ alone need not reach the C library's zone data, so tzset runs after each change.
    for (const auto& testCase : cases) {
        ::setenv("TZ", testCase.timeZone, 1);
        ::tzset();
        EXPECT_EQ(DiagnosticLogService::defaultExportFileName(dateFromSecondsSince1970(testCase.seconds)),
                  testCase.name)
            << testCase.timeZone;
    }
    // Restored for tests that run later in the same process. The checks above use EXPECT, which
    // does not return early, so this is reached after a mismatch too.
    if (previous) {
        ::setenv("TZ", previous->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(DiagnosticLogExportNames, ErrorSummaryIsDomainHashCode) {
    EXPECT_EQ(DiagnosticLogService::errorSummary(PlatformError::posix(EACCES)), "POSIX#13");
    // A negative code keeps its sign after the hash.
    EXPECT_EQ(DiagnosticLogService::errorSummary({"Domain", -7, ""}), "Domain#-7");
    EXPECT_EQ(DiagnosticLogService::errorSummary(platformError(DiagnosticLogExportError::disabled)),
              "DiagnosticLogExportError#0");
}

TEST(DiagnosticExportContext, CopiesThePreferencesUnderTheExportsNames) {
    AppSettings settings = AppSettings::defaultValue;
    settings.experimentalTemperatureSensorsEnabled = true;
    settings.menuBarInfoMode = MenuBarInfoMode::compactAlertOnly;
    settings.notificationMinimumLevel = NotificationMinimumLevel::critical;
    settings.recommendationVerbosity = RecommendationVerbosity::detailed;
    settings.historyDurationMinutes = 120;
    const auto context = DiagnosticExportContext::current(settings, "Needs approval", "");
    EXPECT_TRUE(context.experimentalSensorsEnabled);
    EXPECT_EQ(context.menuBarInfoMode, "compactAlertOnly");
    EXPECT_EQ(context.notificationMinimumLevel, "critical");
    EXPECT_EQ(context.recommendationVerbosity, "detailed");
    EXPECT_EQ(context.historyDurationMinutes, 120);
    EXPECT_EQ(context.launchAtLoginStatus, "Needs approval");
    EXPECT_EQ(context.model, "unknown");
    EXPECT_EQ(context.architecture, buildArchitecture());
    // These depend on the build and the machine, so only their presence is checked.
    EXPECT_FALSE(context.appVersion.empty());
    EXPECT_FALSE(context.appBuild.empty());
    EXPECT_FALSE(context.macOSVersion.empty());

    const auto defaults = DiagnosticExportContext::current(AppSettings::defaultValue, "Off", "Mac14,2");
    EXPECT_EQ(defaults.notificationMinimumLevel, "serious");
    EXPECT_EQ(defaults.recommendationVerbosity, "concise");
    EXPECT_EQ(defaults.model, "Mac14,2");
}

TEST(QtSavePanel, OffersOneKindOfFileUnderTheProposedName) {
    QFileDialog dialog;
    // Set before the dialog is configured. Qt's own dialog is built from widgets, which the search
    // for the name field below relies on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QtSavePanel::configure(dialog,
                           {"Export Diagnostic Logs", "torrivane-diagnostics-2024-05-01.json", "JSON", {"json"}, true});
    EXPECT_EQ(dialog.windowTitle(), "Export Diagnostic Logs");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), QStringList{"JSON (*.json)"});
    // Qt appends this suffix when the typed name has no extension.
    EXPECT_EQ(dialog.defaultSuffix(), "json");
    EXPECT_FALSE(dialog.testOption(QFileDialog::ReadOnly));
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    // Only the end is compared, because the folder ahead of it depends on the machine.
    EXPECT_TRUE(dialog.selectedFiles().front().endsWith("/torrivane-diagnostics-2024-05-01.json"));

    // Qt's own panel; the picture shows what the user is asked.
    const testing::TemporaryDirectory folder;
    // A fresh temporary folder keeps the machine's own files out of the picture.
    dialog.setDirectory(QString::fromStdString(folder.path().string()));
    dialog.selectFile("torrivane-diagnostics-2024-05-01.json");
    dialog.resize(640, 420);
    const QImage picture = testing::saveScreenshot(dialog, "app-savepanel-export-light");
    EXPECT_EQ(picture.size(), QSize(640, 420));
    // fileNameEdit is the object name Qt gives the field in its own dialog; a native one has no
    // such widget.
    const auto nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), "torrivane-diagnostics-2024-05-01.json");
}

} // namespace
} // namespace torrivane
