// The built program, started as a person starts it: under its own session bus
// (dbus-run-session) on the offscreen platform, in a temporary home. It reads
// this machine's /proc and /sys, so the tests check what any machine gives:
// windows, files and exit status, never readings.
#include <signal.h>

#include <QDBusConnection>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ProgramHarness.h"
#include "support/PlistlibReader.h"

namespace torrivane {
namespace {

using namespace testing;

const std::string statusWindow = "torrivane::StatusItemWindow \"Torrivane\"";
const std::string onboardingWindow = "torrivane::FloatingWindow \"Torrivane\"";

void startUnderSessionBus(ProgramRun& run, const ProgramHome& home) {
    run.start("dbus-run-session", {"--", QString::fromStdString(programPath().string())},
              home.environment("offscreen"));
}

std::vector<std::string> diagnosticMessages(const ProgramHome& home) {
    std::vector<std::string> messages;
    const auto events = nlohmann::json::parse(readFile(home.diagnosticBuffer()), nullptr, false);
    if (events.is_array()) {
        for (const auto& event : events) {
            messages.push_back(event.value("message", ""));
        }
    }
    return messages;
}

bool contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

TEST(WholeProgram, AFirstStartShowsTheStatusWindowAndOnlyOnboarding) {
    ProgramHome home;
    ProgramRun run;
    startUnderSessionBus(run, home);
    // No panel hosts items on a bare session bus: the window of our own shows the item.
    ASSERT_TRUE(run.waitForShown(onboardingWindow)) << run.errorOutput();
    // The hardware check ends 0.9 s after onboarding opens; nothing else opens meanwhile.
    EXPECT_FALSE(waitUntil([&] { return run.shownWindows().size() > 2; }, 1200ms));
    EXPECT_EQ(run.shownWindows(), (std::vector<std::string>{statusWindow, onboardingWindow})) << run.errorOutput();
    // Onboarding asks first; nothing is monitored or recorded before that.
    EXPECT_FALSE(std::filesystem::exists(home.historyFile()));
    const auto stored = readWithPlistlib(home.userDefaults());
    EXPECT_NE(stored.find("torrivane.diagnostics.enabled=bool:True"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("torrivane.legal.accepted"), std::string::npos) << stored;

    EXPECT_EQ(run.stop(SIGINT), 0) << run.errorOutput();
    EXPECT_EQ(diagnosticMessages(home), (std::vector<std::string>{"Diagnostic logs enabled", "Diagnostic logs enabled",
                                                                  "App state initialized"}));
}

TEST(WholeProgram, WithTheTermsAcceptedCyclesRunAndAStopLeavesEveryFileWhole) {
    ProgramHome home;
    home.acceptTerms();
    ProgramRun run;
    startUnderSessionBus(run, home);
    // The first cycle records a sample at once; the level is logged with it.
    ASSERT_TRUE(waitUntil([&] {
        return !readWithPlistlib(home.historyFile()).empty() &&
               contains(diagnosticMessages(home), "Thermal level changed");
    })) << run.errorOutput();
    EXPECT_TRUE(run.isRunning());
    const auto history = readWithPlistlib(home.historyFile());
    EXPECT_NE(history.find("samples=list:"), std::string::npos) << history;
    // "Thermal monitoring started" comes before the log is configured: it goes to the system log only.
    const auto messages = diagnosticMessages(home);
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(messages.begin(), messages.begin() + 3),
        (std::vector<std::string>{"Diagnostic logs enabled", "Diagnostic logs enabled", "App state initialized"}));
    EXPECT_FALSE(contains(messages, "Thermal monitoring started"));

    EXPECT_EQ(run.stop(SIGTERM), 0) << run.errorOutput();
    EXPECT_EQ(run.shownWindows(), std::vector<std::string>{statusWindow}) << run.errorOutput();
    EXPECT_NE(readWithPlistlib(home.historyFile()).find("samples=list:"), std::string::npos);
    EXPECT_NE(readWithPlistlib(home.userDefaults()).find("torrivane.legal.accepted=bool:True"), std::string::npos);
    EXPECT_TRUE(contains(diagnosticMessages(home), "App state initialized"));
    // No temporary file of an interrupted write stays behind.
    EXPECT_EQ(home.supportFiles(), (std::vector<std::string>{"diagnostic-events.json", "thermal-history.plist"}));
}

TEST(WholeProgram, WithoutADisplayItSaysSoAndExitsWithAFailure) {
    struct Case {
        QString display;
        std::string message;
    };
    // No X server listens on display 987 of this machine's sockets in a test run.
    const std::vector<Case> cases = {
        {QString(), "Torrivane cannot start: there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not "
                    "set). Start it from a desktop session.\n"},
        {":987", "Torrivane cannot start: the display could not be opened (DISPLAY=:987).\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.display.toStdString());
        ProgramHome home;
        QProcessEnvironment environment = home.environment(QString());
        if (!entry.display.isEmpty()) {
            environment.insert("DISPLAY", entry.display);
        }
        ProgramRun run;
        run.start(QString::fromStdString(programPath().string()), {}, environment);
        const auto status = run.waitForExit();
        ASSERT_TRUE(status.has_value()) << run.errorOutput();
        EXPECT_EQ(*status, 1);
        const std::string& output = run.errorOutput();
        EXPECT_TRUE(output.size() >= entry.message.size() &&
                    output.compare(output.size() - entry.message.size(), entry.message.size(), entry.message) == 0)
            << output;
        EXPECT_FALSE(std::filesystem::exists(home.supportFolder()));
    }
}

} // namespace
} // namespace torrivane
