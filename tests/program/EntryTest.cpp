// The entry's parts in this process: the launch decision in virtual time,
// stop requests arriving as signals, the start failure's message and the
// window trace.
#include <signal.h>

#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include "StartupFailureHandler.h"
#include "TerminationSignals.h"
#include "TorrivaneApp.h"
#include "WindowTrace.h"
#include "app/AppState.h"
#include "menubar/StatusItemController.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::ManualScheduler;
using testing::TemporaryDirectory;

// The application made in this process, on the null platform's sources, in a
// temporary home where launch at login was turned on in an earlier run.
TEST(TorrivaneApp, HandsTheCoordinatorItsPlatformLayersAndOpensOnlyOnboardingAtLaunch) {
    TemporaryDirectory home;
    // The home and the variables that point into it are prepared before TorrivaneApp is
    // constructed, because the login state is checked right after construction, before any virtual
    // time passes.
    home.write(".config/autostart/torrivane.desktop", "[Desktop Entry]\nType=Application\nName=Torrivane\n"
                                                      "Exec=/usr/bin/torrivane\n");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home.path() / ".local/share").string()));
    ManualScheduler scheduler;
    {
        TorrivaneApp app(scheduler);
        AppState& state = app.appState();
        EXPECT_TRUE(state.launchAtLoginEnabled());
        EXPECT_EQ(state.launchAtLoginStatusDescription(), "On");
        EXPECT_FALSE(state.isMonitoring());
        // rfind with start position 0 can only match at the beginning, so this is a prefix test:
        // the tooltip must begin with the name and the dash, and whatever follows is left open.
        EXPECT_EQ(app.statusItemController().button().toolTip.rfind("Torrivane - ", 0), 0u);
        EXPECT_EQ(state.onboardingWindowController(), nullptr);
        // Virtual time moves by exactly the launch delay, without real waiting. The controller was
        // null just before, so this step alone makes onboarding appear, while settings and the
        // popover must stay closed.
        scheduler.advance(TorrivaneApp::launchDelay);
        EXPECT_NE(state.onboardingWindowController(), nullptr);
        EXPECT_EQ(state.settingsWindowController(), nullptr);
        EXPECT_FALSE(app.statusItemController().isPopoverShown());
        // The hardware check onboarding started ends, so no task is left waiting.
        scheduler.settle = [&state] {
            // Waiting comes first so that results the engine work posts to this thread are already
            // queued when events are processed. The hook refers to the app's state, so it must not
            // run after this block ends.
            state.waitForEngineWork();
            QCoreApplication::processEvents();
        };
        scheduler.advance(seconds(1));
        EXPECT_TRUE(state.onboardingState().hasCompletedHardwareCheck);
    }
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(LaunchTask, OpensOnboardingAQuarterSecondAfterStartOnlyWhileTheTermsAreNotAccepted) {
    // Both answers go through the same steps: with false the model must record one
    // showOnboarding() call, with true none.
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        FakeAppModel model;
        model.legalTermsAccepted_ = accepted;
        ManualScheduler scheduler;
        auto task = TorrivaneApp::launchTask(&model, scheduler);
        // The virtual clock counts in double seconds: a millisecond is the finest step it keeps here.
        scheduler.advance(TorrivaneApp::launchDelay - std::chrono::milliseconds(1));
        EXPECT_TRUE(model.calls.empty());
        scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(model.calls, accepted ? std::vector<std::string>{} : std::vector<std::string>{"showOnboarding()"});
        // Checked for both answers: the task must also finish when it opens nothing, not stay
        // scheduled.
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
}

TEST(LaunchTask, DecidesOnTheTermsAsTheyStandWhenItRuns) {
    FakeAppModel model;
    ManualScheduler scheduler;
    auto task = TorrivaneApp::launchTask(&model, scheduler);
    // The terms change after the task is made but before its delay has passed. No call may follow,
    // so the answer has to be read when the delay ends, not kept from the time of creation.
    model.publishLegalTermsAccepted(true);
    scheduler.advance(TorrivaneApp::launchDelay);
    EXPECT_TRUE(model.calls.empty());
}

TEST(LaunchTask, DoesNothingOnceTheCoordinatorIsGone) {
    auto model = std::make_unique<FakeAppModel>();
    ManualScheduler scheduler;
    auto task = TorrivaneApp::launchTask(model.get(), scheduler);
    // The model is destroyed while the task still waits. The task was given only a plain pointer,
    // so it must notice the loss itself, touch nothing and still leave the scheduler empty.
    model.reset();
    scheduler.advance(TorrivaneApp::launchDelay);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// Waits a little for queued signal bytes to reach the event loop.
bool deliver(QSignalSpy& spy, int count) {
    // The 5 ms is an upper limit for a round, not a pause: a round returns early when no events
    // are pending. The 200 rounds keep a lost signal from hanging the test.
    for (int round = 0; round < 200 && spy.count() < count; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Equality, not at least: a signal delivered twice within the last round makes this false too.
    return spy.count() == count;
}

TEST(TerminationSignals, EachStopRequestReachesTheMainThreadOnceAndTheOldHandlersComeBack) {
    // A null new action makes sigaction only report the current one, which is kept for the
    // comparison after the block.
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TerminationSignals terminationSignals;
        // This has to stop the test on failure: without the handlers, the first signal raised
        // below would end the whole test process by its default action.
        ASSERT_TRUE(terminationSignals.isInstalled());
        QSignalSpy spy(&terminationSignals, &TerminationSignals::received);
        for (const int signalNumber : TerminationSignals::handledSignals) {
            ::raise(signalNumber);
        }
        // A signal sent while another thread runs may be handled on that thread.
        std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
        // Three signals raised on this thread plus one sent from the helper thread make four. The
        // helper is joined first, so its SIGTERM is expected last.
        ASSERT_TRUE(deliver(spy, 4));
        EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
        EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
        EXPECT_EQ(spy.at(2).at(0).toInt(), SIGHUP);
        EXPECT_EQ(spy.at(3).at(0).toInt(), SIGTERM);
        // A second instance would steal the first one's pipe.
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled());
    }
    // Both instances are destroyed by now, the refused one first. SIGTERM must again have the
    // handler it had before the block.
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // Installed again after the first is gone.
    TerminationSignals again;
    EXPECT_TRUE(again.isInstalled());
}

TEST(StartupFailureHandler, SaysWhatIsMissingOrWhatCouldNotBeOpened) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        std::string expected;
    };
    // A null and an empty value both count as not set, so the first two cases give the same text.
    // One set value is enough for the other message, which lists only the set ones: "vnc" alone
    // yields QT_QPA_PLATFORM=vnc and no mention of a missing display.
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr,
         "Torrivane cannot start: there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set). "
         "Start it from a desktop session."},
        {"", "", "",
         "Torrivane cannot start: there is no display to show it on (DISPLAY and WAYLAND_DISPLAY are not "
         "set). Start it from a desktop session."},
        {":7", nullptr, nullptr, "Torrivane cannot start: the display could not be opened (DISPLAY=:7)."},
        {":7", "wayland-1", "wayland",
         "Torrivane cannot start: the display could not be opened (DISPLAY=:7, WAYLAND_DISPLAY=wayland-1, "
         "QT_QPA_PLATFORM=wayland)."},
        {nullptr, nullptr, "vnc", "Torrivane cannot start: the display could not be opened (QT_QPA_PLATFORM=vnc)."},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(StartupFailureHandler::message(entry.display, entry.wayland, entry.platform), entry.expected);
    }
}

std::string readBack(std::FILE* file) {
    // Flushing and rewinding must come before the first read: C requires this between writing and
    // reading one stream, and the text starts at the beginning of the file.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    // The character stays an int until it is compared, so that a byte of value 255 is not taken
    // for EOF.
    for (int character = std::fgetc(file); character != EOF; character = std::fgetc(file)) {
        text.push_back(char(character));
    }
    return text;
}

TEST(WindowTrace, ReportsTopLevelWindowsShownAndHiddenButNotChildrenOrTooltips) {
    std::FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    WindowTrace trace(output);
    // A filter on the application object sees the events of every widget in this thread, so the
    // trace itself has to pick out the windows worth reporting.
    qApp->installEventFilter(&trace);
    {
        QWidget window;
        window.setWindowTitle("Probe");
        window.setGeometry(20, 30, 200, 100);
        // The window owns the child and deletes it. Shown before its parent, the child becomes
        // visible only together with the window, and that must add no line.
        auto* child = new QWidget(&window);
        child->show();
        // Without a parent the tooltip is a top-level window too, so only its window type can keep
        // it out of the trace.
        QWidget tip(nullptr, Qt::ToolTip);
        window.show();
        tip.show();
        tip.hide();
        window.hide();
    }
    qApp->removeEventFilter(&trace);
    // The whole output is compared, so a line for the child or the tooltip would fail here.
    // Position and size repeat the geometry set above: 20,30 and 200x100.
    EXPECT_EQ(readBack(output), "torrivane: window shown: QWidget \"Probe\" at 20,30 200x100\n"
                                "torrivane: window hidden: QWidget \"Probe\" at 20,30 200x100\n");
    std::fclose(output);
}

} // namespace
} // namespace torrivane
