#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "menubar/FloatingWindow.h"
#include "menubar/OnboardingView.h"
#include "menubar/WindowControllers.h"
#include "settings/SettingsTabButton.h"
#include "settings/SettingsWindowView.h"
#include "settings/TextLabel.h"
#include "support/Appearance.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::ManualScheduler;

// The order matters: processing events delivers the queued close report, whose receiver may call
// deleteLater. Outside a running event loop processEvents leaves such deletions pending, so they
// are sent explicitly afterwards.
void flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts visible windows only; topLevelWidgets also lists hidden ones, such as a closed window
// that is not deleted yet.
std::vector<FloatingWindow*> openWindows() {
    std::vector<FloatingWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<FloatingWindow*>(widget); window && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

// Holds the settings window the way the coordinator does: one controller
// while its window is open, asked again to show it, dropped with deleteLater
// when it reports the window closed.
class CoordinatorStandIn {
public:
    CoordinatorStandIn(AppModel& model, AppWindowControllerFactory& factory) : model_(model), factory_(factory) {}
    // The QPointer is null once the window has reported its close, and deleting null does nothing.
    // Otherwise the controller goes here, and its connection, which captures this object, goes
    // with it.
    ~CoordinatorStandIn() { delete controller.data(); }

    void showSettings() {
        if (!controller) {
            controller = factory_.makeSettingsWindowController(model_);
            QObject::connect(controller, &AppWindowController::windowClosed, controller, [this] {
                ++closedReports;
                // The member is cleared before the deletion is requested, so a showSettings call
                // from then on makes a new controller instead of showing the closing one. Deletion
                // is deferred because this runs inside the controller's own signal.
                AppWindowController* closing = controller;
                controller = nullptr;
                closing->deleteLater();
            });
        }
        controller->show();
    }

    QPointer<AppWindowController> controller;
    int closedReports = 0;

private:
    AppModel& model_;
    AppWindowControllerFactory& factory_;
};

class WindowControllersTest : public ::testing::Test {
protected:
    // Runs what a test left scheduled for the next five seconds, then the pending events and
    // deletions, while the fixture's members still exist.
    void TearDown() override {
        scheduler.advance(seconds(5));
        flush();
    }

    // The declaration order is needed: members are destroyed in reverse, so the coordinator
    // deletes an open controller while the factory, model and scheduler are still alive.
    ManualScheduler scheduler;
    FakeAppModel model;
    MenuBarWindowControllerFactory factory{scheduler, nullptr};
    CoordinatorStandIn coordinator{model, factory};
};

TEST_F(WindowControllersTest, WindowsHaveTheirTitleSizeAndFloat) {
    SettingsWindowController settings(model, scheduler, nullptr);
    EXPECT_EQ(settings.window().windowTitle(), "Settings");
    EXPECT_EQ(settings.window().size(), QSize(460, 640));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(settings.window().minimumSize(), settings.window().maximumSize());
    EXPECT_TRUE(settings.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* view = qobject_cast<SettingsWindowView*>(settings.window().content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedTab(), SettingsTab::thermal);

    OnboardingWindowController onboarding(model, scheduler);
    EXPECT_EQ(onboarding.window().windowTitle(), "Torrivane");
    EXPECT_EQ(onboarding.window().size(), QSize(420, 520));
    EXPECT_NE(qobject_cast<OnboardingView*>(onboarding.window().content()), nullptr);
}

TEST_F(WindowControllersTest, AskingTwiceShowsOneWindowRaisedAgain) {
    coordinator.showSettings();
    QPointer<AppWindowController> first = coordinator.controller;
    scheduler.runDue();
    coordinator.showSettings();
    scheduler.runDue();
    EXPECT_EQ(coordinator.controller, first);
    EXPECT_EQ(openWindows().size(), 1u);
    // Centred on the screen.
    auto& window = static_cast<FloatingWindowController&>(*first).window();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Integer rectangles round their centres, hence the two pixels of tolerance. Only the
    // horizontal position is checked.
    EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 2);
}

TEST_F(WindowControllersTest, ClosingReleasesTheControllerAfterTheCloseAndReopeningStartsOnInfo) {
    coordinator.showSettings();
    QPointer<AppWindowController> first = coordinator.controller;
    auto* view = qobject_cast<SettingsWindowView*>(static_cast<FloatingWindowController&>(*first).window().content());
    view->selectTab(SettingsTab::cpu);
    // Becomes null when the window is destroyed, which shows below that the window goes together
    // with its controller.
    QPointer<FloatingWindow> window = &static_cast<FloatingWindowController&>(*first).window();

    // The user closes the window: nothing is reported from inside the close.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(coordinator.closedReports, 0);
    EXPECT_FALSE(first.isNull());
    flush();
    EXPECT_EQ(coordinator.closedReports, 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(window.isNull());

    coordinator.showSettings();
    ASSERT_TRUE(coordinator.controller);
    EXPECT_NE(coordinator.controller, first);
    auto* fresh = qobject_cast<SettingsWindowView*>(
        static_cast<FloatingWindowController&>(*coordinator.controller).window().content());
    // The cpu tab chosen earlier went with the old view; a new window starts on the thermal tab.
    EXPECT_EQ(fresh->selectedTab(), SettingsTab::thermal);
    EXPECT_EQ(openWindows().size(), 1u);
}

TEST_F(WindowControllersTest, AReceiverMayDeleteTheControllerAtOnce) {
    auto* controller = factory.makeSettingsWindowController(model);
    QPointer<AppWindowController> watched = controller;
    // Deletes the sender in the middle of its own signal, without deleteLater, so the controller
    // must not touch its members after emitting.
    QObject::connect(controller, &AppWindowController::windowClosed, [controller] { delete controller; });
    controller->show();
    controller->close();
    flush();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(WindowControllersTest, ACloseAfterTheCoordinatorIsGoneDoesNothing) {
    auto gone = std::make_unique<FakeAppModel>();
    auto controller = std::make_unique<SettingsWindowController>(*gone, scheduler, nullptr);
    int reports = 0;
    QObject::connect(controller.get(), &AppWindowController::windowClosed, [&reports] { ++reports; });
    controller->show();
    // The model is destroyed before the controller that was built on it. From here on the window
    // must still close, but without a report.
    gone.reset();
    // The views that read the coordinator went with it.
    EXPECT_EQ(controller->window().content(), nullptr);
    controller->close();
    flush();
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(controller->window().isVisible());
}

TEST_F(WindowControllersTest, TheDockIconPreferenceKeepsWindowsInOrOutOfTheTaskbar) {
    coordinator.showSettings();
    auto& window = static_cast<FloatingWindowController&>(*coordinator.controller).window();
    // The mask strips hints such as staying on top, leaving the window type alone to compare: Tool
    // stays out of the taskbar, Window appears in it.
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    factory.setShowsInTaskbar(true);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    // Qt hides a shown widget when its window flags change, so the switch has to show the window
    // again.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Made after the preference changed, so the factory must apply it to new windows as well as to
    // open ones. The caller owns the controller and deletes it.
    auto* onboarding = factory.makeOnboardingWindowController(model);
    EXPECT_EQ(static_cast<FloatingWindowController*>(onboarding)->window().windowFlags() & Qt::WindowType_Mask,
              Qt::Window);
    delete onboarding;
    factory.setShowsInTaskbar(false);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
}

TEST_F(WindowControllersTest, TheBackgroundDragsTheWindow) {
    OnboardingWindowController onboarding(model, scheduler);
    onboarding.show();
    FloatingWindow& window = onboarding.window();
    // The mouse events go to the native window handle, which exists only once the window has been
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint before = window.pos();
    // An empty spot near the bottom corner, away from every control.
    const QPoint grip(4, window.height() - 4);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, grip);
    // Positions are relative to the window. With a height of 520 the grip is (4, 516), and this
    // moves the pointer to (34, 496).
    QTest::mouseMove(window.windowHandle(), grip + QPoint(30, -20));
    // The window has followed the pointer, which is over the same spot of it again.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, grip);
    flush();
    EXPECT_EQ(window.pos(), before + QPoint(30, -20));
}

TEST_F(WindowControllersTest, ReopeningManyTimesLeavesOneWindow) {
    for (int round = 0; round < 5; ++round) {
        coordinator.showSettings();
        scheduler.runDue();
        coordinator.controller->close();
        flush();
    }
    EXPECT_EQ(coordinator.closedReports, 5);
    EXPECT_TRUE(openWindows().empty());
    // Unlike openWindows, this looks at hidden windows too, so one that was closed but never
    // deleted fails the test.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<FloatingWindow*>(widget), nullptr);
    }
}

// The parameter is true for the dark appearance and false for the light one.
class WindowScreenshots : public WindowControllersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowScreenshots, BothWindows) {
    const bool dark = GetParam();
    // Set before the controllers are built, so their views find the terms not accepted from the
    // start.
    model.legalTermsAccepted_ = false;
    SettingsWindowController settings(model, scheduler, nullptr);
    settings.window().setPalette(testing::appearancePalette(dark));
    settings.show();
    // Lets work scheduled within the first second run before the picture is taken.
    scheduler.advance(seconds(1));
    const QImage image = testing::saveScreenshot(settings.window(), std::string("menubar-settings-window-info-") +
                                                                        (dark ? "dark" : "light"));
    EXPECT_EQ(image.size(), QSize(460, 640));
    // A point near the left edge, 40 pixels above the bottom, where the plain window background
    // must show.
    EXPECT_EQ(image.pixelColor(5, 600), QtTheme::windowBackground(dark));

    OnboardingWindowController onboarding(model, scheduler);
    onboarding.window().setPalette(testing::appearancePalette(dark));
    onboarding.show();
    scheduler.advance(seconds(1));
    const QImage welcome = testing::saveScreenshot(
        onboarding.window(), std::string("menubar-onboarding-window-initial-") + (dark ? "dark" : "light"));
    EXPECT_EQ(welcome.size(), QSize(420, 520));
}

// Names the two instances by appearance instead of by index.
INSTANTIATE_TEST_SUITE_P(Appearance, WindowScreenshots, ::testing::Bool(),
                         [](const auto& parameter) { return parameter.param ? "dark" : "light"; });

} // namespace
} // namespace torrivane
