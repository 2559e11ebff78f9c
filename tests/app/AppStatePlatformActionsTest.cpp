// The coordinator's actions over the platform layers: quitting a consumer's
// application, launch at login, the diagnostic export and the reset.
#include "app/AppState.h"

#include <QCoreApplication>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppStateHarness.h"
#include "app/AppStateSupport.h"
#include "platform/linux/AutostartLoginItem.h"

namespace torrivane {
namespace {

using ::testing::ElementsAre;
using Entries = std::vector<std::string>;

// Running applications as the test lists them; records each request.
class FakeRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> applications;
    // Answers both kinds of request but does not affect the recording, so a refused request still
    // shows up in requests and can be told from one that was never made.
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
    // While this is set, registering and unregistering both return it and leave current as it was;
    // the attempt still lands in changes.
    std::optional<PlatformError> failure;
    // One element per call, in order: true for registering, false for unregistering. Nothing here
    // empties it, so a test that reuses the fake clears it itself.
    std::vector<bool> changes;

    LoginItemStatus status() const override { return current; }
    std::optional<PlatformError> registerItem() override {
        changes.push_back(true);
        if (!failure) {
            // Takes the prepared status rather than enabled outright, because a registration can
            // succeed and still wait for approval.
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

// Published values and events in the order they happen: each change of a
// watched value first takes in the system-log lines written before it.
class Timeline {
public:
    // Keeps a reference to the log, so entries may only be read while the harness holding that log
    // is alive.
    explicit Timeline(const testing::RecordingSystemLog& log) : log_(log) {}

    void watch(AppState& state) {
        // The handlers capture this Timeline without a context object, so Qt does not drop them
        // when it goes away; it has to stay alive and in place for as long as the state can emit.
        QObject::connect(&state, &AppModel::launchAtLoginFeedbackChanged,
                         [this](const auto& value) { add("feedback " + value.value_or("(none)")); });
        QObject::connect(&state, &AppModel::launchAtLoginEnabledChanged,
                         [this](bool value) { add(value ? "enabled true" : "enabled false"); });
        QObject::connect(&state, &AppModel::launchAtLoginStatusDescriptionChanged,
                         [this](const std::string& value) { add("status " + value); });
        QObject::connect(&state, &AppModel::diagnosticExportSucceededChanged,
                         [this](bool value) { add(value ? "exported true" : "exported false"); });
        clear();
    }

    // Forgets what happened so far.
    void clear() {
        // The pending log lines are taken first so that seen_ moves past them. Emptying entries_
        // alone would let them turn up again in the next call to entries().
        takeLogLines();
        entries_.clear();
    }

    std::vector<std::string> entries() {
        // Picks up the lines written after the last published value, which no signal has
        // collected. Entries are not forgotten here, so a second call returns the earlier ones
        // too.
        takeLogLines();
        return entries_;
    }

private:
    void add(std::string entry) {
        // Taking the lines first puts a log line written before a signal ahead of that signal's
        // entry. This is what lets the tests check the order across both sources by comparing one
        // list.
        takeLogLines();
        entries_.push_back(std::move(entry));
    }
    void takeLogLines() {
        const auto lines = log_.lines();
        // seen_ lives on between calls, so a line is taken once. With 3 lines in the log and seen_
        // at 2, only the third is added and seen_ becomes 3.
        for (; seen_ < lines.size(); ++seen_) {
            const auto& line = lines[seen_];
            const char* level = line.level == SystemLogLevel::error  ? "error"
                                : line.level == SystemLogLevel::info ? "info"
                                                                     : "debug";
            entries_.push_back(std::string("event ") + level + " " + line.category + ": " + line.text);
        }
    }

    const testing::RecordingSystemLog& log_;
    std::size_t seen_ = 0;
    std::vector<std::string> entries_;
};

// The fakes are members declared ahead of the harness, which is given their addresses: members are
// destroyed in reverse order, so the harness goes first. The fakes also outlive each call to
// start(), so a test with several coordinators has to reset what they recorded.
class AppStatePlatformActionsTest : public ::testing::Test {
protected:
    // A new coordinator (the previous one goes), watched from its first action on.
    AppState& start() {
        // The old harness is replaced while the old timeline still exists, so signals sent as the
        // old coordinator goes reach a live object.
        harness = std::make_unique<testing::AppStateHarness>();
        // The substitutes have to be in place before harness->start(), because a new coordinator
        // already reads the login item's status while it is built.
        harness->runningApplications = &runningApplications;
        harness->loginItem = loginItem ? loginItem : &fakeLoginItem;
        harness->savePanel = &savePanel;
        AppState& state = harness->start();
        // Runs before the timeline is attached, so whatever this work publishes or logs is not
        // part of a test's entries.
        harness->runDue();
        timeline = std::make_unique<Timeline>(harness->systemLog);
        timeline->watch(state);
        return state;
    }

    static ProcessOffender offender(std::optional<std::string> bundleIdentifier, std::optional<std::string> path,
                                    bool canTerminate = true) {
        // None of the numbers here is 501 or 502, the process ids the quit test expects in
        // requests. A match therefore has to come from the list of running applications, through
        // the identifier or the path. The name is fixed too, so the expected quit events say
        // Editor even when Plain.app is the one found.
        return ProcessOffender("bundle:x", "Editor", std::move(bundleIdentifier), std::move(path), 4242, 1, 50,
                               ProcessOffenderCategory::userApplication, canTerminate, {}, {}, std::nullopt);
    }

    std::vector<std::string> events() { return timeline->entries(); }

    FakeRunningApplications runningApplications;
    FakeLoginItem fakeLoginItem;
    // Set by a test before start() to use a real login item; null selects the fake. Not owned.
    LoginItem* loginItem = nullptr;
    FakeSavePanel savePanel;
    std::unique_ptr<testing::AppStateHarness> harness;
    std::unique_ptr<Timeline> timeline;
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
        Entries events;
    };
    // The first three cases end before the system is asked, hence no request and no event. A
    // refused request does leave an event, at error level and with success false. Where the
    // identifier com.example.renamed matches nothing, the path finds process 502, and the event
    // still names the offender's identifier, or unknown when it has none.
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
    // One coordinator serves all the cases, so each pass has to reset the answer, the requests and
    // the entries.
    AppState& app = start();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A sample moves the due date away from the distant past.
        detach(app.refreshProcessOffenders(std::nullopt));
        harness->drain();
        // A date left in the distant past by the previous case would let the last check of this
        // loop pass without the request having done anything.
        ASSERT_NE(app.nextProcessOffenderSampleDate(), distantPast);
        runningApplications.accepts = testCase.accepts;
        runningApplications.requests.clear();
        timeline->clear();

        EXPECT_EQ(app.quitOffenderApp(testCase.offender, testCase.force), testCase.result);
        EXPECT_EQ(runningApplications.requests, testCase.requests);
        EXPECT_EQ(events(), testCase.events);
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
        Entries timeline;
    };
    // The changes publish in one order: feedback, log event, enabled flag, status text. The flag
    // and the text are sent even when they equal the old value, as in the failure case, which
    // starts and ends at Off. A registration waiting for approval logs enabled and yet publishes
    // false. ENOTDIR is 20 on Linux, hence POSIX#20.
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
        // Started after the fake is set up, since the status is read as the coordinator is built.
        AppState& app = start();
        app.setLaunchAtLogin(testCase.enable);
        EXPECT_EQ(events(), testCase.timeline);
    }

    // Construction reads the status; "Unknown" stands for anything else.
    fakeLoginItem.current = LoginItemStatus::unknown;
    const AppState& unknown = start();
    EXPECT_EQ(unknown.launchAtLoginStatusDescription(), "Unknown");
    EXPECT_FALSE(unknown.launchAtLoginEnabled());
}

TEST_F(AppStatePlatformActionsTest, LaunchAtLoginWritesTheAutostartEntryOrReportsWhyNot) {
    const testing::TemporaryDirectory directory;
    // The test does not create the config folder itself, so the file found below also shows that
    // registering creates the folders on the way.
    AutostartLoginItem autostart(directory.path() / "config",
                                 [] { return std::optional<std::string>("/usr/bin/torrivane"); });
    loginItem = &autostart;
    AppState& app = start();
    EXPECT_EQ(app.launchAtLoginStatusDescription(), "Off");
    app.setLaunchAtLogin(true);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "config" / "autostart" / "torrivane.desktop"));
    EXPECT_THAT(events(), ElementsAre("feedback (none)", "event info settings: Launch at Login enabled", "enabled true",
                                      "status On"));

    // The configuration folder is a regular file: nobody can write beneath it, root included.
    directory.write("blocked", "a file");
    AutostartLoginItem blocked(directory.path() / "blocked",
                               [] { return std::optional<std::string>("/usr/bin/torrivane"); });
    // The next start() reads this pointer and destroys the first coordinator, so app must not be
    // used from there on.
    loginItem = &blocked;
    AppState& second = start();
    second.setLaunchAtLogin(true);
    ASSERT_TRUE(second.launchAtLoginFeedback());
    EXPECT_EQ(*second.launchAtLoginFeedback(), PlatformError::posix(ENOTDIR).localizedDescription);
    EXPECT_EQ(events().at(1), R"(event error settings: Launch at Login update failed ["error": "POSIX#20"])");
    EXPECT_EQ(second.launchAtLoginStatusDescription(), "Off");
}

TEST_F(AppStatePlatformActionsTest, ExportAsksForALocationAndConfirmsForTwoAndAHalfSeconds) {
    AppState& app = start();
    const auto file = harness->folder.path() / "export.json";
    savePanel.answer = file;
    app.exportDiagnosticLogs();

    ASSERT_EQ(savePanel.requests.size(), 1u);
    EXPECT_EQ(savePanel.requests[0],
              (SavePanelRequest{"Export Diagnostic Logs",
                                DiagnosticLogService::defaultExportFileName(harness->scheduler.now()),
                                "JSON",
                                {"json"},
                                true}));
    EXPECT_THAT(events(), ElementsAre("event info settings: Diagnostic logs exported", "exported true"));
    const auto document = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(document["settings"]["launchAtLoginStatus"], "Off");
    EXPECT_EQ(document["system"]["model"], "MacBookAir10,1"); // the machine identity read at start-up
    EXPECT_EQ(document["settings"]["diagnosticLogsEnabled"], true);

    // A second export within 2.5 s: the flag stays on until 2.5 s after it.
    harness->advance(2);
    app.exportDiagnosticLogs();
    // This is 4 s after the first export and 2 s after the second. The first confirmation would
    // have ended at 2.5 s, so a flag still on shows that the second export started the wait again.
    // The next two steps reach 2.49 s and 2.51 s after it.
    harness->advance(2);
    EXPECT_TRUE(app.diagnosticExportSucceeded());
    harness->advance(0.49);
    EXPECT_TRUE(app.diagnosticExportSucceeded());
    harness->advance(0.02);
    EXPECT_FALSE(app.diagnosticExportSucceeded());
    // The second export publishes true again although the flag was already on, and false comes
    // once: the first export's wait no longer ends in a change.
    EXPECT_THAT(events(),
                ElementsAre("event info settings: Diagnostic logs exported", "exported true",
                            "event info settings: Diagnostic logs exported", "exported true", "exported false"));
}

TEST_F(AppStatePlatformActionsTest, ExportFailuresAndCancellingLeaveTheFlagAlone) {
    AppState& app = start();
    const auto& directory = harness->folder;
    savePanel.answer = std::nullopt; // cancelled
    app.exportDiagnosticLogs();
    EXPECT_EQ(savePanel.requests.size(), 1u);
    EXPECT_TRUE(events().empty());

    // A location nobody can write to, root included.
    directory.write("a-file", "not a folder");
    savePanel.answer = directory.path() / "a-file" / "export.json";
    app.exportDiagnosticLogs();
    EXPECT_THAT(events(), ElementsAre(R"(event error settings: Diagnostic logs export failed ["error": "POSIX#20"])"));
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
    // Goes past the 2.5 s of the confirmation cut short above, to check that its end leaves the
    // flag off.
    harness->advance(3);
    EXPECT_FALSE(app.diagnosticExportSucceeded());
}

TEST_F(AppStatePlatformActionsTest, ResetUnregistersTheLoginItemBeforeRecordingTheReset) {
    struct Case {
        LoginItemStatus status;
        std::vector<bool> changes;
        Entries lastEvents;
    };
    // Unregistering is expected for enabled and requiresApproval. The other two statuses make no
    // call and so give no feedback and no event of their own, but the flag and the status text are
    // still published. In all four cases the reset is recorded last.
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
        AppState& app = start();
        // A value other than the one expected after the reset, so the check below cannot pass by
        // itself.
        app.setMenuBarInfoMode(MenuBarInfoMode::thermalScore);
        timeline->clear();
        app.resetSettingsToDefaults();
        EXPECT_EQ(fakeLoginItem.changes, testCase.changes);
        EXPECT_EQ(app.menuBarInfoMode(), MenuBarInfoMode::none);
        const auto entries = events();
        // With fewer entries than expected, the iterator arithmetic below would step before the
        // beginning.
        ASSERT_GE(entries.size(), testCase.lastEvents.size());
        // Only the tail is compared, so entries ahead of it do not matter. With 7 entries and 5
        // expected, those at index 2 to 6 are compared.
        EXPECT_EQ(Entries(entries.end() - static_cast<std::ptrdiff_t>(testCase.lastEvents.size()), entries.end()),
                  testCase.lastEvents);
    }
}

} // namespace
} // namespace torrivane
