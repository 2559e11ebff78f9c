/*
 * Checks the System settings tab in a small host that takes the window's place and supplies the
 * presenters. A fixture test calls build(), which creates the tab from the model's present values,
 * and then works in one of two directions: it clicks a control and reads model.calls, or publishes
 * a value and reads the controls. The directions must stay apart, since a click writes to the
 * model while a published value must write nothing back. The fading success note runs on the
 * manual scheduler, so its course can be checked at chosen moments. The last test rebuilds the
 * page for one state after another and saves pictures.
 */
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "SettingsTestHost.h"
#include "settings/CapsuleButton.h"
#include "settings/CompactButton.h"
#include "settings/MenuBarInfoPicker.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsToggleRow.h"
#include "settings/SystemSettingsTab.h"
#include "settings/TextLabel.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::ManualScheduler;
using testing::SettingsTestHost;

// The page is not built in SetUp(), so that a test can first put the model into the state the page
// should start from.
class SystemSettingsTabTest : public ::testing::Test {
protected:
    // May be called again within a test: a new host then replaces the old one, and pointers taken
    // from the earlier page must not be used any more. The assertion at the end returns from
    // build() only; it marks the test as failed but does not stop the caller.
    void build(bool dark = false) {
        host = std::make_unique<SettingsTestHost>(model, dark);
        host->root.resize(460, 560);
        tab = host->setPage(new SystemSettingsTab(model, host->presenters(), scheduler));
        host->root.show();
        // Clicks are sent through the native window, so it has to be on screen before the test
        // goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->root));
    }

    // Clicks the switch widget itself at a fixed point, bypassing the window's hit testing.
    void flip(SettingsToggleRow* row) { QTest::mouseClick(row->toggle(), Qt::LeftButton, {}, QPoint(20, 10)); }

    // Clicks the widget's centre by way of the window, so whatever lies on top there, such as a
    // confirmation card, gets the click first.
    void click(QWidget* widget) {
        QTest::mouseClick(host->root.windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&host->root, widget->rect().center()));
        QCoreApplication::processEvents();
    }

    void screenshot(const std::string& state, bool dark) {
        testing::saveScreenshot(host->root, "settings-system-" + state + "-" + testing::appearanceName(dark));
    }

    // The host and its page use the model and the scheduler, so they are declared after both and
    // destroyed before them.
    FakeAppModel model;
    ManualScheduler scheduler;
    std::unique_ptr<SettingsTestHost> host;
    SystemSettingsTab* tab = nullptr;
};

TEST_F(SystemSettingsTabTest, EachSwitchClickWritesItsPreferenceOnce) {
    build();
    // Pairs each row's getter with the call that one click should record. The expected values
    // follow from the defaults: diagnostic logs start on, so a click turns them off, while the
    // other four start off.
    const struct {
        SettingsToggleRow* (SystemSettingsTab::*row)() const;
        const char* call;
    } cases[] = {
        {&SystemSettingsTab::launchAtLoginRow, "setLaunchAtLogin(true)"},
        {&SystemSettingsTab::showInDockRow, "setShowDockIcon(true)"},
        {&SystemSettingsTab::notificationsRow, "setNotificationsEnabled(true)"},
        {&SystemSettingsTab::temperatureSensorsRow, "setExperimentalTemperatureSensorsEnabled(true)"},
        {&SystemSettingsTab::diagnosticLogsRow, "setDiagnosticLogsEnabled(false)"},
    };
    for (const auto& entry : cases) {
        // Cleared for each row, so the comparison with a one-element list also fails when a click
        // writes twice or changes a second preference.
        model.calls.clear();
        flip((tab->*entry.row)());
        EXPECT_EQ(model.calls, std::vector<std::string>{entry.call});
    }
}

TEST_F(SystemSettingsTabTest, PublishedValuesMoveTheControlsAndWriteNothing) {
    build();
    // The stored value is changed before the signal is emitted, so a slot that reads the model
    // back sees the same value as the signal carries.
    model.settings_.showDockIcon = true;
    emit model.showDockIconChanged(true);
    model.settings_.notificationsEnabled = true;
    emit model.notificationsEnabledChanged(true);
    model.settings_.experimentalTemperatureSensorsEnabled = true;
    emit model.experimentalTemperatureSensorsEnabledChanged(true);
    model.settings_.menuBarInfoMode = MenuBarInfoMode::temperature;
    emit model.menuBarInfoModeChanged(MenuBarInfoMode::temperature);
    model.settings_.diagnosticLogsEnabled = false;
    emit model.diagnosticLogsEnabledChanged(false);
    model.publishLaunchAtLoginEnabled(true);
    model.publishDiagnosticExportSucceeded(true);
    model.publishSystemNotificationState(SystemNotificationState::denied);
    scheduler.advance(seconds(1));

    // A switch moved by the model must not be taken for a click, or each published value would be
    // written straight back.
    EXPECT_TRUE(model.calls.empty());
    EXPECT_TRUE(tab->showInDockRow()->isOn());
    EXPECT_TRUE(tab->notificationsRow()->isOn());
    EXPECT_TRUE(tab->temperatureSensorsRow()->isOn());
    EXPECT_TRUE(tab->launchAtLoginRow()->isOn());
    EXPECT_FALSE(tab->diagnosticLogsRow()->isOn());
    EXPECT_EQ(tab->menuBarInfoPicker()->selection(), MenuBarInfoMode::temperature);
    // Switching the logs off disables the export even though a successful export has just been
    // reported.
    EXPECT_FALSE(tab->exportButton()->isEnabled());
}

TEST_F(SystemSettingsTabTest, LaunchAtLoginShowsTheActualStateAndTheFailureText) {
    build();
    flip(tab->launchAtLoginRow());
    // The coordinator could not register the login item: the switch stays off.
    EXPECT_EQ(model.calls, std::vector<std::string>{"setLaunchAtLogin(true)"});
    // The switch follows the state the model reports and not the click: the request was recorded,
    // but no enabled state was published.
    EXPECT_FALSE(tab->launchAtLoginRow()->isOn());
    EXPECT_FALSE(tab->launchAtLoginFeedbackLabel()->isVisible());

    model.publishLaunchAtLoginFeedback(
        "The login item could not be registered because the operation is not permitted for this application bundle "
        "in its current location (SMAppServiceErrorDomain #1).");
    auto* feedback = tab->launchAtLoginFeedbackLabel();
    EXPECT_TRUE(feedback->isVisible());
    // Asks how many lines the text takes at the label's present width; even a message this long
    // may fill at most two.
    EXPECT_LE(feedback->lines(feedback->width()).size(), 2);
    EXPECT_EQ(feedback->color().resolve(false), QtTheme::color(Theme::Colors::systemRed, false));
    screenshot("feedback", false);

    model.publishLaunchAtLoginFeedback(std::nullopt);
    EXPECT_FALSE(feedback->isVisible());
    // Still the one call from the click, so showing and clearing the feedback wrote nothing.
    EXPECT_EQ(model.calls.size(), 1u);
}

TEST_F(SystemSettingsTabTest, ExportIsDisabledWhileLogsAreOff) {
    // Set before build(), so this covers a page that opens with the logs already off; the flip
    // below covers the change while it is open.
    model.settings_.diagnosticLogsEnabled = false;
    build();
    EXPECT_FALSE(tab->exportButton()->isEnabled());
    click(tab->exportButton());
    EXPECT_TRUE(model.calls.empty());

    flip(tab->diagnosticLogsRow());
    EXPECT_TRUE(tab->exportButton()->isEnabled());
    click(tab->exportButton());
    EXPECT_EQ(model.calls, (std::vector<std::string>{"setDiagnosticLogsEnabled(true)", "exportDiagnosticLogs()"}));
}

TEST_F(SystemSettingsTabTest, TheSuccessNoteFadesInForItsTwoAndAHalfSecondsWithoutMovingAnything) {
    build();
    // Taken before the note appears and compared at the end, to show that neither control shifts.
    const QRect exportGeometry = tab->exportButton()->geometry();
    const QRect aboutGeometry = tab->aboutLink()->geometry();
    EXPECT_EQ(tab->exportSuccessOpacity(), 0);
    // The note counts as visible even at opacity 0, so it keeps its place in the layout and fading
    // it in pushes nothing aside.
    EXPECT_TRUE(tab->exportSuccessNote()->isVisible());

    // The coordinator sets the flag after an export and clears it 2.5 s later.
    model.publishDiagnosticExportSucceeded(true);
    // Plays the coordinator's part on the same scheduler. The checks fall at 0.08 s (half faded
    // in), 0.18 s (full), 2.38 s (still full) and 2.78 s, which is 0.28 s after the flag is
    // cleared and so past the fade-out.
    scheduler.schedule(seconds(2.5), [this] { model.publishDiagnosticExportSucceeded(false); });
    scheduler.advance(seconds(0.08));
    EXPECT_GT(tab->exportSuccessOpacity(), 0.2);
    EXPECT_LT(tab->exportSuccessOpacity(), 0.8);
    scheduler.advance(seconds(0.1));
    EXPECT_EQ(tab->exportSuccessOpacity(), 1);
    screenshot("exportsuccess", false);
    scheduler.advance(seconds(2.2));
    EXPECT_EQ(tab->exportSuccessOpacity(), 1);
    scheduler.advance(seconds(0.4));
    EXPECT_EQ(tab->exportSuccessOpacity(), 0);
    EXPECT_EQ(tab->exportButton()->geometry(), exportGeometry);
    EXPECT_EQ(tab->aboutLink()->geometry(), aboutGeometry);
}

TEST_F(SystemSettingsTabTest, ResetHappensOnlyWhenTheCardIsConfirmed) {
    build();
    click(tab->resetButton());
    EXPECT_TRUE(model.calls.empty());
    ASSERT_TRUE(host->confirmationOverlay);
    // A copy, because the card is gone after the cancel click while the ID is still needed for the
    // comparison below.
    const SettingsConfirmation request = host->confirmationOverlay->confirmation();
    EXPECT_EQ(request.title, "Reset Preferences?");
    EXPECT_EQ(request.message, "This will restore Torrivane preferences and Launch at Login to defaults.");
    EXPECT_EQ(request.confirmTitle, "Reset Preferences");
    EXPECT_EQ(request.cancelTitle, "Cancel");
    EXPECT_EQ(request.role, SettingsConfirmation::Role::destructive);

    click(host->confirmationOverlay->cancelButton());
    EXPECT_FALSE(host->confirmationOverlay);
    EXPECT_TRUE(model.calls.empty());

    click(tab->resetButton());
    const QUuid second = host->confirmationOverlay->confirmation().id;
    // Each press makes a new request with its own ID; the cancelled one is not shown again.
    EXPECT_NE(second, request.id);
    click(host->confirmationOverlay->confirmButton());
    EXPECT_FALSE(host->confirmationOverlay);
    EXPECT_EQ(model.calls, std::vector<std::string>{"resetSettingsToDefaults()"});
}

TEST_F(SystemSettingsTabTest, ThePickerOffersTemperatureOnlyWithTheSensorsOn) {
    build();
    auto* picker = tab->menuBarInfoPicker();
    EXPECT_EQ(picker->modes(), (std::vector<MenuBarInfoMode>{MenuBarInfoMode::none, MenuBarInfoMode::thermalStatus}));
    // Asserted and not merely expected, because the next lines index into the list.
    ASSERT_EQ(picker->menu()->actions().size(), 2);
    EXPECT_EQ(picker->menu()->actions()[0]->text(), "Icon Only");
    EXPECT_EQ(picker->menu()->actions()[1]->text(), "Thermal Status");

    flip(tab->temperatureSensorsRow());
    // The actions are fetched again after the flip, since the menu's contents depend on the
    // sensors preference.
    ASSERT_EQ(picker->menu()->actions().size(), 3);
    EXPECT_EQ(picker->menu()->actions()[2]->text(), "Temperature");
    // Drops the call made by the sensors switch, so that only the picker's own write is compared.
    model.calls.clear();
    // trigger() chooses the entry without opening the popup.
    picker->menu()->actions()[2]->trigger();
    EXPECT_EQ(model.calls, std::vector<std::string>{"setMenuBarInfoMode(temperature)"});
    EXPECT_EQ(picker->selection(), MenuBarInfoMode::temperature);
}

TEST_F(SystemSettingsTabTest, ThePermissionNoteNeedsNotificationsOnAndDenied) {
    build();
    // Denied while notifications are off shows nothing. The steps then change one condition at a
    // time, and at the end denied remains but the switch goes off, so neither condition is enough
    // alone.
    model.publishSystemNotificationState(SystemNotificationState::denied);
    EXPECT_FALSE(tab->permissionNote()->isVisible());
    flip(tab->notificationsRow());
    EXPECT_TRUE(tab->permissionNote()->isVisible());
    model.publishSystemNotificationState(SystemNotificationState::authorized);
    EXPECT_FALSE(tab->permissionNote()->isVisible());
    model.publishSystemNotificationState(SystemNotificationState::denied);
    flip(tab->notificationsRow());
    EXPECT_FALSE(tab->permissionNote()->isVisible());
}

TEST_F(SystemSettingsTabTest, TheAboutLinkSitsBelowEverySectionAndOpensThePanel) {
    build();
    // The note's position is mapped into the tab's coordinates before the comparison, 11 below its
    // top edge.
    EXPECT_GT(tab->aboutLink()->geometry().top(), tab->exportSuccessNote()->mapTo(tab, QPoint(0, 11)).y());
    // At the foot of the page: 4 above the page's bottom padding of 16.
    EXPECT_EQ(tab->aboutLink()->geometry().bottom() + 1, tab->height() - 16 - 4);
    // Centres are whole pixels, so halving an odd or even width can differ by one.
    EXPECT_NEAR(tab->aboutLink()->geometry().center().x(), tab->width() / 2, 1);
    click(tab->aboutLink());
    EXPECT_TRUE(host->aboutOverlay);
    EXPECT_TRUE(model.calls.empty());
}

TEST(SystemSettingsTab, OutsideTheWindowItsOverlaysDoNothing) {
    FakeAppModel model;
    ManualScheduler scheduler;
    // Default presenters have no window behind them. The clicks must pass without a crash and
    // without resetting anything unconfirmed.
    SystemSettingsTab tab(model, SettingsPresenters{}, scheduler);
    tab.resize(460, 560);
    QTest::mouseClick(tab.resetButton(), Qt::LeftButton);
    QTest::mouseClick(tab.aboutLink(), Qt::LeftButton);
    EXPECT_TRUE(model.calls.empty());
}

TEST_F(SystemSettingsTabTest, Screenshots) {
    for (bool dark : {false, true}) {
        // The second round starts from what the first left in the model, so every field changed
        // below is put back first. These are plain writes without signals; the page shows them
        // because build() creates it anew.
        model.settings_ = AppSettings::defaultValue;
        model.systemNotificationState_ = SystemNotificationState::disabled;
        model.diagnosticExportSucceeded_ = false;
        model.launchAtLoginFeedback_.reset();
        build(dark);
        screenshot("defaults", dark);

        model.settings_.experimentalTemperatureSensorsEnabled = true;
        // The temperature mode is set together with the sensors preference, because the picker
        // offers it only while the sensors are on.
        model.settings_.menuBarInfoMode = MenuBarInfoMode::temperature;
        model.settings_.notificationsEnabled = true;
        model.systemNotificationState_ = SystemNotificationState::denied;
        build(dark);
        screenshot("sensorson", dark);

        model.settings_ = AppSettings::defaultValue;
        model.systemNotificationState_ = SystemNotificationState::disabled;
        model.launchAtLoginFeedback_ = "Torrivane could not be added to the login items: Operation not permitted "
                                       "(NSPOSIXErrorDomain #1).";
        build(dark);
        screenshot("feedback", dark);

        model.launchAtLoginFeedback_.reset();
        model.diagnosticExportSucceeded_ = true;
        build(dark);
        screenshot("exportsuccess", dark);

        model.diagnosticExportSucceeded_ = false;
        build(dark);
        // Opens the card through the tab's method instead of a click on the reset button.
        tab->presentResetConfirmation();
        screenshot("resetconfirmation", dark);
        host->presentAbout();
        screenshot("about", dark);
    }
}

} // namespace
} // namespace torrivane
