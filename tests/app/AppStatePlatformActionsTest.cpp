// The coordinator's actions over the platform layers: quitting a consumer's
// application, launch at login, the diagnostic export and the reset.
#include "app/AppState.h"

#include <QCoreApplication>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppStateSupport.h"
#include "platform/linux/AutostartLoginItem.h"
#include "support/InMemoryUserDefaults.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using ::testing::ElementsAre;
using Timeline = std::vector<std::string>;

// Every system-log line in order: the coordinator's events as they are written.
class TimelineSystemLog final : public SystemLog {
public:
    explicit TimelineSystemLog(Timeline& timeline) : timeline_(timeline) {}
    void write(SystemLogLevel level, std::string_view, std::string_view category, std::string_view text) override {
        const char* levelName = level == SystemLogLevel::error  ? "error"
                                : level == SystemLogLevel::info ? "info"
                                                                : "debug";
        timeline_.push_back(std::string("event ") + levelName + " " + std::string(category) + ": " + std::string(text));
    }

private:
    Timeline& timeline_;
};

class NoSensors final : public TemperatureSensorProviding {
public:
    std::vector<TemperatureReading> readTemperatures() override { return {}; }
};
class NoDisplays final : public DisplayContextProviding {
public:
    DisplayContextSnapshot currentDisplayContext() override { return DisplayContextSnapshot::unavailable; }
};
class NoPower final : public PowerContextProviding {
public:
    PowerContextSnapshot currentPowerContext() override { return PowerContextSnapshot::unavailable; }
};
class NoProcesses final : public ProcessCPUReadingProviding {
public:
    std::vector<ProcessCPUReading> readings(Date) override { return {}; }
};
class NoCPUTimes final : public SystemCPUTimeProviding {
public:
    std::optional<SystemCPUTimeSnapshot> snapshot(Date) const override { return std::nullopt; }
};
class NoSystemControl final : public SystemControl {
public:
    std::optional<std::string> string(std::string_view) const override { return std::nullopt; }
};
class SilentCenter final : public NotificationCenter {
public:
    void setDelegate(NotificationCenterDelegate*) override {}
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::notDetermined;
    }
    QCoro::Task<std::optional<bool>> requestAuthorization() override { co_return false; }
    QCoro::Task<bool> add(NotificationRequest) override { co_return false; }
};
class RecordingURLOpener final : public URLOpener {
public:
    void open(const QUrl&) override {}
};

// Running applications as the test lists them; records each request.
class FakeRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> applications;
    bool accepts = true;
    std::vector<std::pair<std::int32_t, bool>> requests; // process id, force

    std::vector<RunningApplication> runningApplications() const override { return applications; }
    bool terminate(const RunningApplication& application) override {
        requests.emplace_back(application.processIdentifier, false);
        return accepts;
    }
    bool forceTerminate(const RunningApplication& application) override {
        requests.emplace_back(application.processIdentifier, true);
        return accepts;
    }
};

// A login item whose status and answers the test sets.
class FakeLoginItem final : public LoginItem {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    // What the system reports after a successful registration.
    LoginItemStatus afterRegistering = LoginItemStatus::enabled;
    std::optional<PlatformError> failure;
    std::vector<bool> changes;

    LoginItemStatus status() const override { return current; }
    std::optional<PlatformError> registerItem() override {
        changes.push_back(true);
        if (!failure) {
            current = afterRegistering;
        }
        return failure;
    }
    std::optional<PlatformError> unregisterItem() override {
        changes.push_back(false);
        if (!failure) {
            current = LoginItemStatus::notRegistered;
        }
        return failure;
    }
};

// Answers with the location the test chose, or cancels.
class FakeSavePanel final : public SavePanel {
public:
    std::optional<std::filesystem::path> answer;
    std::vector<SavePanelRequest> requests;
    std::optional<std::filesystem::path> run(const SavePanelRequest& request) override {
        requests.push_back(request);
        return answer;
    }
};

class AppStatePlatformActionsTest : public ::testing::Test {
protected:
    AppStatePlatformActionsTest() { timeline.reserve(64); }

    AppState& state() {
        if (!coordinator) {
            coordinator = std::make_unique<AppState>(AppStateDependencies{
                .defaults = defaults,
                .thermalEngine = std::make_shared<ThermalEngine>(std::make_shared<NoSensors>()),
                .systemContextEngine = std::make_shared<SystemContextEngine>(
                    std::make_shared<NoDisplays>(), std::make_shared<NoPower>(), ThermalLevel::serious, 120),
                .processOffenderEngine = std::make_shared<ProcessOffenderEngine>(std::make_shared<NoProcesses>()),
                .globalCPUUsageMonitor = std::make_shared<GlobalCPUUsageMonitor>(std::make_shared<NoCPUTimes>()),
                .thermalHistoryStore =
                    std::make_shared<ThermalHistoryStore>(directory.path() / "Torrivane" / "thermal-history.plist"),
                .systemNotificationService = notificationService,
                .diagnosticLogService = logService,
                .systemControl = systemControl,
                .scheduler = scheduler,
                .urlOpener = urlOpener,
                .runningApplications = &runningApplications,
                .loginItem = loginItem,
                .savePanel = &savePanel,
            });
            scheduler.runDue();
            watch(*coordinator);
            timeline.clear();
        }
        return *coordinator;
    }

    // Published values join the timeline as they change.
    void watch(AppState& watched) {
        QObject::connect(&watched, &AppModel::launchAtLoginFeedbackChanged,
                         [this](const auto& value) { timeline.push_back("feedback " + value.value_or("(none)")); });
        QObject::connect(&watched, &AppModel::launchAtLoginEnabledChanged,
                         [this](bool value) { timeline.push_back(value ? "enabled true" : "enabled false"); });
        QObject::connect(&watched, &AppModel::launchAtLoginStatusDescriptionChanged,
                         [this](const std::string& value) { timeline.push_back("status " + value); });
        QObject::connect(&watched, &AppModel::diagnosticExportSucceededChanged,
                         [this](bool value) { timeline.push_back(value ? "exported true" : "exported false"); });
    }

    static ProcessOffender offender(std::optional<std::string> bundleIdentifier, std::optional<std::string> path,
                                    bool canTerminate = true) {
        return ProcessOffender("bundle:x", "Editor", std::move(bundleIdentifier), std::move(path), 4242, 1, 50,
                               ProcessOffenderCategory::userApplication, canTerminate, {}, {}, std::nullopt);
    }

    testing::TemporaryDirectory directory;
    Timeline timeline;
    testing::InMemoryUserDefaults defaults;
    TimelineSystemLog systemLog{timeline};
    testing::ManualScheduler scheduler;
    DiagnosticLogService logService{defaults, directory.path() / "Torrivane", systemLog,
                                    [this] { return scheduler.now(); }};
    SilentCenter center;
    SystemNotificationService notificationService{center};
    NoSystemControl systemControl;
    RecordingURLOpener urlOpener;
    FakeRunningApplications runningApplications;
    FakeLoginItem fakeLoginItem;
    LoginItem* loginItem = &fakeLoginItem;
    FakeSavePanel savePanel;
    std::unique_ptr<AppState> coordinator;
};

TEST_F(AppStatePlatformActionsTest, QuitFindsTheApplicationAndRecordsTheRequest) {
    const std::int32_t self = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    const RunningApplication editor{"com.example.editor", "/Applications/Editor.app", 501, {}};
    const RunningApplication plain{std::nullopt, "/Applications/Plain.app", 502, {}};
    const RunningApplication thisProgram{"app.torrivane", "/opt/torrivane", self, {}};
    struct Case {
        const char* name;
        ProcessOffender offender;
        bool force;
        bool accepts;
        bool result;
        std::vector<std::pair<std::int32_t, bool>> requests;
        Timeline events;
    };
    const std::vector<Case> cases{
        {"may not be terminated", offender("com.example.editor", std::nullopt, false), false, true, false, {}, {}},
        {"no longer running", offender("com.example.gone", "/Applications/Gone.app"), false, true, false, {}, {}},
        {"this program", offender("app.torrivane", std::nullopt), true, true, false, {}, {}},
        {"quit accepted",
         offender("com.example.editor", std::nullopt),
         false,
         true,
         true,
         {{501, false}},
         {R"(event info thermal: Quit requested for offender app ["bundle": "com.example.editor", "name": "Editor", "success": "true"])"}},
        {"force quit accepted",
         offender("com.example.editor", "/Applications/Editor.app"),
         true,
         true,
         true,
         {{501, true}},
         {R"(event info thermal: Force quit requested for offender app ["bundle": "com.example.editor", "name": "Editor", "success": "true"])"}},
        {"refused",
         offender("com.example.editor", std::nullopt),
         false,
         false,
         false,
         {{501, false}},
         {R"(event error thermal: Quit requested for offender app ["bundle": "com.example.editor", "name": "Editor", "success": "false"])"}},
        {"identifier misses, path matches",
         offender("com.example.renamed", "/Applications/Plain.app"),
         false,
         true,
         true,
         {{502, false}},
         {R"(event info thermal: Quit requested for offender app ["bundle": "com.example.renamed", "name": "Editor", "success": "true"])"}},
        {"no identifier, path matches",
         offender(std::nullopt, "/Applications/Plain.app"),
         true,
         true,
         true,
         {{502, true}},
         {R"(event info thermal: Force quit requested for offender app ["bundle": "unknown", "name": "Editor", "success": "true"])"}},
    };
    runningApplications.applications = {thisProgram, editor, plain};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppState& app = state();
        // A sample moves the due date away from the distant past.
        detach(app.refreshProcessOffenders(std::nullopt));
        app.waitForEngineWork();
        QCoreApplication::processEvents();
        ASSERT_NE(app.nextProcessOffenderSampleDate(), distantPast);
        runningApplications.accepts = testCase.accepts;
        runningApplications.requests.clear();
        timeline.clear();

        EXPECT_EQ(app.quitOffenderApp(testCase.offender, testCase.force), testCase.result);
        EXPECT_EQ(runningApplications.requests, testCase.requests);
        EXPECT_EQ(timeline, testCase.events);
        // Any request makes the next cycle sample the consumers.
        EXPECT_EQ(app.nextProcessOffenderSampleDate() == distantPast, !testCase.requests.empty());
    }
}

TEST_F(AppStatePlatformActionsTest, LaunchAtLoginPublishesTheStatusTheSystemReportsAfterEachChange) {
    struct Case {
        const char* name;
        LoginItemStatus before;
        LoginItemStatus afterRegistering;
        std::optional<PlatformError> failure;
        bool enable;
        Timeline timeline;
    };
    const std::vector<Case> cases{
        {"on",
         LoginItemStatus::notRegistered,
         LoginItemStatus::enabled,
         std::nullopt,
         true,
         {"feedback (none)", "event info settings: Launch at Login enabled", "enabled true", "status On"}},
        {"off",
         LoginItemStatus::enabled,
         LoginItemStatus::enabled,
         std::nullopt,
         false,
         {"feedback (none)", "event info settings: Launch at Login disabled", "enabled false", "status Off"}},
        {"on, waiting for approval",
         LoginItemStatus::notRegistered,
         LoginItemStatus::requiresApproval,
         std::nullopt,
         true,
         {"feedback (none)", "event info settings: Launch at Login enabled", "enabled false", "status Needs approval"}},
        {"failure",
         LoginItemStatus::notRegistered,
         LoginItemStatus::enabled,
         PlatformError::posix(ENOTDIR),
         true,
         {"feedback " + PlatformError::posix(ENOTDIR).localizedDescription,
          R"(event error settings: Launch at Login update failed ["error": "POSIX#20"])", "enabled false",
          "status Off"}},
        {"program file not found",
         LoginItemStatus::notFound,
         LoginItemStatus::notFound,
         AutostartLoginItem::error(AutostartLoginItem::Error::executableNotFound),
         true,
         {"feedback The Torrivane program file could not be found.",
          R"(event error settings: Launch at Login update failed ["error": "AutostartLoginItemError#0"])",
          "enabled false", "status Unavailable"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fakeLoginItem.current = testCase.before;
        fakeLoginItem.afterRegistering = testCase.afterRegistering;
        fakeLoginItem.failure = testCase.failure;
        coordinator.reset();
        AppState& app = state();
        app.setLaunchAtLogin(testCase.enable);
        EXPECT_EQ(timeline, testCase.timeline);
    }

    // Construction reads the status; "Unknown" stands for anything else.
    fakeLoginItem.current = LoginItemStatus::unknown;
    coordinator.reset();
    EXPECT_EQ(state().launchAtLoginStatusDescription(), "Unknown");
    EXPECT_FALSE(state().launchAtLoginEnabled());
}

TEST_F(AppStatePlatformActionsTest, LaunchAtLoginWritesTheAutostartEntryOrReportsWhyNot) {
    AutostartLoginItem autostart(directory.path() / "config",
                                 [] { return std::optional<std::string>("/usr/bin/torrivane"); });
    loginItem = &autostart;
    AppState& app = state();
    EXPECT_EQ(app.launchAtLoginStatusDescription(), "Off");
    app.setLaunchAtLogin(true);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "config" / "autostart" / "torrivane.desktop"));
    EXPECT_THAT(timeline, ElementsAre("feedback (none)", "event info settings: Launch at Login enabled", "enabled true",
                                      "status On"));

    // The configuration folder is a regular file: nobody can write beneath it, root included.
    directory.write("blocked", "a file");
    AutostartLoginItem blocked(directory.path() / "blocked",
                               [] { return std::optional<std::string>("/usr/bin/torrivane"); });
    loginItem = &blocked;
    coordinator.reset();
    AppState& second = state();
    second.setLaunchAtLogin(true);
    ASSERT_TRUE(second.launchAtLoginFeedback());
    EXPECT_EQ(*second.launchAtLoginFeedback(), PlatformError::posix(ENOTDIR).localizedDescription);
    EXPECT_EQ(timeline[1], R"(event error settings: Launch at Login update failed ["error": "POSIX#20"])");
    EXPECT_EQ(second.launchAtLoginStatusDescription(), "Off");
}

TEST_F(AppStatePlatformActionsTest, ExportAsksForALocationAndConfirmsForTwoAndAHalfSeconds) {
    AppState& app = state();
    const auto file = directory.path() / "export.json";
    savePanel.answer = file;
    app.exportDiagnosticLogs();

    ASSERT_EQ(savePanel.requests.size(), 1u);
    EXPECT_EQ(savePanel.requests[0], (SavePanelRequest{"Export Diagnostic Logs",
                                                       DiagnosticLogService::defaultExportFileName(scheduler.now()),
                                                       "JSON",
                                                       {"json"},
                                                       true}));
    EXPECT_THAT(timeline, ElementsAre("event info settings: Diagnostic logs exported", "exported true"));
    const auto document = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(document["settings"]["launchAtLoginStatus"], "Off");
    EXPECT_EQ(document["system"]["model"], "unknown");
    EXPECT_EQ(document["settings"]["diagnosticLogsEnabled"], true);

    // A second export within 2.5 s: the flag stays on until 2.5 s after it.
    scheduler.advance(seconds(2));
    app.exportDiagnosticLogs();
    scheduler.advance(seconds(2));
    EXPECT_TRUE(app.diagnosticExportSucceeded());
    scheduler.advance(seconds(0.49));
    EXPECT_TRUE(app.diagnosticExportSucceeded());
    scheduler.advance(seconds(0.02));
    EXPECT_FALSE(app.diagnosticExportSucceeded());
    EXPECT_THAT(timeline,
                ElementsAre("event info settings: Diagnostic logs exported", "exported true",
                            "event info settings: Diagnostic logs exported", "exported true", "exported false"));
}

TEST_F(AppStatePlatformActionsTest, ExportFailuresAndCancellingLeaveTheFlagAlone) {
    AppState& app = state();
    savePanel.answer = std::nullopt; // cancelled
    app.exportDiagnosticLogs();
    EXPECT_EQ(savePanel.requests.size(), 1u);
    EXPECT_TRUE(timeline.empty());

    // A location nobody can write to, root included.
    directory.write("a-file", "not a folder");
    savePanel.answer = directory.path() / "a-file" / "export.json";
    app.exportDiagnosticLogs();
    EXPECT_THAT(timeline, ElementsAre(R"(event error settings: Diagnostic logs export failed ["error": "POSIX#20"])"));
    EXPECT_FALSE(app.diagnosticExportSucceeded());

    // Logging off: no panel at all, and turning it off clears a confirmation.
    savePanel.answer = directory.path() / "export.json";
    app.exportDiagnosticLogs();
    EXPECT_TRUE(app.diagnosticExportSucceeded());
    app.setDiagnosticLogsEnabled(false);
    EXPECT_FALSE(app.diagnosticExportSucceeded());
    savePanel.requests.clear();
    app.exportDiagnosticLogs();
    EXPECT_TRUE(savePanel.requests.empty());
    scheduler.advance(seconds(3));
    EXPECT_FALSE(app.diagnosticExportSucceeded());
}

TEST_F(AppStatePlatformActionsTest, ResetUnregistersTheLoginItemBeforeRecordingTheReset) {
    struct Case {
        LoginItemStatus status;
        std::vector<bool> changes;
        Timeline lastEvents;
    };
    const std::vector<Case> cases{
        {LoginItemStatus::enabled,
         {false},
         {"feedback (none)", "event info settings: Launch at Login disabled", "enabled false", "status Off",
          "event info settings: Settings reset to defaults"}},
        {LoginItemStatus::requiresApproval,
         {false},
         {"feedback (none)", "event info settings: Launch at Login disabled", "enabled false", "status Off",
          "event info settings: Settings reset to defaults"}},
        {LoginItemStatus::notRegistered,
         {},
         {"enabled false", "status Off", "event info settings: Settings reset to defaults"}},
        {LoginItemStatus::notFound,
         {},
         {"enabled false", "status Unavailable", "event info settings: Settings reset to defaults"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(AppState::loginItemStatusDescription(testCase.status)));
        fakeLoginItem.current = testCase.status;
        fakeLoginItem.changes.clear();
        coordinator.reset();
        AppState& app = state();
        app.setMenuBarInfoMode(MenuBarInfoMode::thermalScore);
        timeline.clear();
        app.resetSettingsToDefaults();
        EXPECT_EQ(fakeLoginItem.changes, testCase.changes);
        EXPECT_EQ(app.menuBarInfoMode(), MenuBarInfoMode::none);
        ASSERT_GE(timeline.size(), testCase.lastEvents.size());
        EXPECT_EQ(Timeline(timeline.end() - static_cast<std::ptrdiff_t>(testCase.lastEvents.size()), timeline.end()),
                  testCase.lastEvents);
    }
}

} // namespace
} // namespace torrivane
