/*
 * Drives the real controller on virtual time and checks the buttons it publishes, the presentation
 * it derives from the model, and when its popover opens and closes. A test usually fills the fake
 * model, calls start(), settles the first fade, clears the recorded buttons if it wants to count
 * them, and then publishes a change. runDue() runs the work of the present turn and advance()
 * moves the clock, so fades can be followed step by step without real waiting. The recorded list
 * keeps the steps in between, not just the final button, and several tests check all of it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "StatusItemTestSupport.h"
#include "menubar/PopoverWindow.h"
#include "menubar/StatusButtonRenderer.h"
#include "menubar/StatusItemController.h"
#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {
namespace {

using testing::snapshotAt;
using testing::StatusItemHarness;

// The expected colours are written out instead of read from the theme, so a changed token fails
// here rather than being followed silently.
constexpr StatusItemColor fair{255, 187, 79};
constexpr StatusItemColor serious{254, 99, 97};
constexpr StatusItemColor critical{254, 94, 124};
constexpr StatusItemColor grey{122, 122, 122};

// What the controller reads from the model for one case. An empty celsius means that there is no
// temperature reading.
struct Inputs {
    MenuBarInfoMode mode;
    ThermalBand band;
    std::optional<double> celsius;
    bool paused;
    bool accepted;
};

// What the button must then hold. The colour is empty for a button without a label and also for a
// label in the normal band.
struct Shown {
    std::string label; // "" for none
    std::optional<StatusItemColor> color;
    StatusItemImage image;
    std::string toolTip;
};

TEST(StatusItemController, ShowsLabelColourLengthTooltipAndImageForEveryState) {
    const double hot = 71.3;
    // The expected text comes from the same formatter the application uses, so the cases do not
    // depend on how a temperature is written.
    const std::string hotText = *formatTemperatureText(hot);
    using M = MenuBarInfoMode;
    using B = ThermalBand;
    using I = StatusItemImage;
    // The rows pin an order of precedence: missing acceptance wins over a pause, and a pause wins
    // over the band, so critical, paused and not accepted together give "Inactive". Mode none
    // stays without a label even then. The compact mode has no label for normal and fair but has
    // one for serious, critical and paused. Temperature mode without a reading shows no label
    // instead of a placeholder.
    const std::pair<Inputs, Shown> cases[] = {
        {{M::none, B::normal, hot, false, true}, {"", std::nullopt, I::normal, "Torrivane - Normal"}},
        {{M::none, B::critical, hot, false, true}, {"", std::nullopt, I::critical, "Torrivane - Critical"}},
        {{M::none, B::fair, hot, true, true}, {"", std::nullopt, I::paused, "Torrivane - Paused"}},
        {{M::none, B::fair, hot, false, false}, {"", std::nullopt, I::paused, "Torrivane - Inactive"}},
        {{M::thermalStatus, B::normal, hot, false, true}, {"Normal", std::nullopt, I::normal, "Torrivane - Normal"}},
        {{M::thermalStatus, B::fair, std::nullopt, false, true}, {"Fair", fair, I::fair, "Torrivane - Fair"}},
        {{M::thermalStatus, B::serious, hot, false, true}, {"Serious", serious, I::serious, "Torrivane - Serious"}},
        {{M::thermalStatus, B::critical, hot, false, true},
         {"Critical", critical, I::critical, "Torrivane - Critical"}},
        {{M::thermalStatus, B::critical, hot, true, true}, {"Paused", grey, I::paused, "Torrivane - Paused"}},
        {{M::thermalStatus, B::critical, hot, true, false}, {"Inactive", grey, I::paused, "Torrivane - Inactive"}},
        {{M::temperature, B::normal, std::nullopt, false, true}, {"", std::nullopt, I::normal, "Torrivane - Normal"}},
        {{M::temperature, B::normal, hot, false, true}, {hotText, std::nullopt, I::normal, "Torrivane - Normal"}},
        {{M::temperature, B::serious, hot, false, true}, {hotText, serious, I::serious, "Torrivane - Serious"}},
        {{M::temperature, B::serious, hot, true, true}, {"Paused", grey, I::paused, "Torrivane - Paused"}},
        {{M::temperature, B::serious, hot, false, false}, {"Inactive", grey, I::paused, "Torrivane - Inactive"}},
        {{M::thermalScore, B::fair, hot, false, true}, {"Fair", fair, I::fair, "Torrivane - Fair"}},
        {{M::compactAlertOnly, B::normal, hot, false, true}, {"", std::nullopt, I::normal, "Torrivane - Normal"}},
        {{M::compactAlertOnly, B::fair, hot, false, true}, {"", std::nullopt, I::fair, "Torrivane - Fair"}},
        {{M::compactAlertOnly, B::serious, hot, false, true}, {"Serious", serious, I::serious, "Torrivane - Serious"}},
        {{M::compactAlertOnly, B::critical, hot, false, true},
         {"Critical", critical, I::critical, "Torrivane - Critical"}},
        {{M::compactAlertOnly, B::normal, hot, true, true}, {"Paused", grey, I::paused, "Torrivane - Paused"}},
    };
    for (const auto& [inputs, shown] : cases) {
        // Names the inputs in a failure message, since all the cases run through the same
        // expectations.
        SCOPED_TRACE(std::string(toRawValue(inputs.mode)) + " " + std::string(title(inputs.band)) +
                     (inputs.paused ? " paused" : "") + (inputs.accepted ? "" : " not accepted") +
                     (inputs.celsius ? " hot" : ""));
        // Each case starts its own controller, so its first button never depends on the label of
        // the case before.
        StatusItemHarness harness;
        harness.model.settings_.menuBarInfoMode = inputs.mode;
        harness.model.isPaused_ = inputs.paused;
        harness.model.legalTermsAccepted_ = inputs.accepted;
        harness.model.thermalSnapshot_ = snapshotAt(inputs.band, inputs.celsius);
        auto& controller = harness.start();
        // Without this the label would still be at the start of its fade and the alpha below would
        // not be 1.
        harness.settle();
        const auto& button = controller.button();
        EXPECT_EQ(button.label, shown.label);
        EXPECT_EQ(button.labelColor, shown.color);
        EXPECT_EQ(button.labelAlpha, 1.0);
        // The item has a variable length exactly when it has a label; otherwise it keeps the fixed
        // width of the picture.
        EXPECT_EQ(button.variableLength, !shown.label.empty());
        EXPECT_EQ(button.image, shown.image);
        EXPECT_EQ(button.toolTip, shown.toolTip);
        // The button the controller reports and the one the back end received last must agree, or
        // the panel would show an old state.
        EXPECT_EQ(harness.backend.last(), button);
        // Fatal on a wrong count, because the next lines index both pictures.
        ASSERT_EQ(button.imagePixmaps.size(), 2u);
        EXPECT_EQ(button.imagePixmaps[0].width, 22);
        EXPECT_EQ(button.imagePixmaps[1].width, 44);
        EXPECT_FALSE(controller.isFading());
    }
}

// The fields are changed directly and no signal is sent. makePresentation() reads the model at the
// time of the call, so each step below sees the values set just before it, and the settings build
// up from one step to the next.
TEST(StatusItemController, DerivesThePresentationFromTheCoordinator) {
    StatusItemHarness harness;
    auto& controller = harness.start();
    auto& model = harness.model;
    const auto rising = snapshotAt(ThermalBand::fair, 50.0, ThermalTrend::rising);
    const std::string soc = "SoC " + *formatTemperatureText(50.0);

    model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    auto presentation = controller.makePresentation(rising);
    EXPECT_EQ(presentation.status, PresentationStatus::fair);
    EXPECT_EQ(presentation.trendLabel, "Rising");
    EXPECT_EQ(presentation.actionMessage, std::nullopt);
    // The menu bar text is filled whatever the mode is; choosing whether to show it is a later
    // step.
    EXPECT_EQ(presentation.menuBarTemperatureText, formatTemperatureText(50.0));
    EXPECT_EQ(presentation.popoverTemperatureText, std::nullopt) << "sensors off, mode not temperature";

    // Either the sensor setting or the temperature mode is enough for the popover to show the
    // reading. Each is tried alone: first sensors on in status mode, then sensors off in
    // temperature mode.
    model.settings_.experimentalTemperatureSensorsEnabled = true;
    EXPECT_EQ(controller.makePresentation(rising).popoverTemperatureText, soc);
    model.settings_.experimentalTemperatureSensorsEnabled = false;
    model.settings_.menuBarInfoMode = MenuBarInfoMode::temperature;
    EXPECT_EQ(controller.makePresentation(rising).popoverTemperatureText, soc);
    // With the mode right but no reading, the text stays empty rather than becoming "SoC" with a
    // placeholder.
    EXPECT_EQ(controller.makePresentation(snapshotAt(ThermalBand::fair)).popoverTemperatureText, std::nullopt);

    EXPECT_EQ(controller.makePresentation(snapshotAt(ThermalBand::normal, 50.0, ThermalTrend::cooling)).trendLabel,
              "Cooling");
    BraskoInsight insight;
    insight.title = "Heavy CPU work";
    insight.message = "Quit what you do not need.";
    // An insight supplies the action message and takes the place of the trend label, although the
    // snapshot is still rising.
    model.recommendationSnapshot_.primaryInsight = insight;
    presentation = controller.makePresentation(rising);
    EXPECT_EQ(presentation.actionMessage, "Quit what you do not need.");
    EXPECT_EQ(presentation.trendLabel, std::nullopt);

    // The reading, the trend and the insight are all still there, but a pause hides them behind
    // its own message.
    model.isPaused_ = true;
    EXPECT_EQ(controller.makePresentation(rising),
              (ThermalAssistantPresentation{PresentationStatus::paused, {}, {}, {}, "Monitoring paused."}));
    // isPaused_ is still true here, so this also proves that missing acceptance comes before a
    // pause.
    model.legalTermsAccepted_ = false;
    EXPECT_EQ(controller.makePresentation(rising),
              (ThermalAssistantPresentation{PresentationStatus::inactive, {}, {}, {}, std::string(inactiveMessage)}));
}

// Collects the label strengths from the given index on. An index at or past the end gives an empty
// list.
std::vector<double> alphas(const std::vector<StatusItemButton>& buttons, std::size_t from) {
    std::vector<double> result;
    for (std::size_t index = from; index < buttons.size(); ++index) {
        result.push_back(buttons[index].labelAlpha);
    }
    return result;
}

TEST(StatusItemController, FadesALabelInOverSixStepsTwentyFourMillisecondsApart) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::compactAlertOnly;
    harness.start();
    harness.settle();
    EXPECT_EQ(harness.backend.last().label, "");
    // Drops the buttons of the start, so the counts below cover only this change.
    harness.backend.applied.clear();

    // A new label is published at once with alpha 0 and already at variable length, so the item
    // takes its full width before the text appears. The next turn brings 1/6, and five steps of 24
    // ms bring 2/6 up to 6/6. That makes one button plus six, the 7 expected at the end.
    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::serious));
    ASSERT_EQ(harness.backend.applied.size(), 1u);
    EXPECT_EQ(harness.backend.last().label, "Serious");
    EXPECT_EQ(harness.backend.last().labelAlpha, 0.0);
    EXPECT_TRUE(harness.backend.last().variableLength);
    harness.scheduler.runDue();
    EXPECT_DOUBLE_EQ(harness.backend.last().labelAlpha, 1.0 / 6);
    for (int step = 2; step <= 6; ++step) {
        // Dates are doubles of seconds since 1970: a fraction of a microsecond off.
        ASSERT_TRUE(harness.scheduler.nextDelay());
        EXPECT_NEAR(std::chrono::duration<double>(*harness.scheduler.nextDelay()).count(), 0.024, 1e-6);
        harness.scheduler.advance(std::chrono::milliseconds(24));
        EXPECT_DOUBLE_EQ(harness.backend.last().labelAlpha, step / 6.0);
    }
    // The last step must not schedule another one.
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
    EXPECT_EQ(harness.backend.applied.size(), 7u);
}

TEST(StatusItemController, FadesALabelOutThenShrinksToTheImage) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::critical);
    auto& controller = harness.start();
    harness.settle();
    harness.backend.applied.clear();

    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::none;
    // The signal alone starts the change. The refresh is put off to the next turn, so the first
    // runDue() runs the refresh, which shows the old label once more, and the second runs the
    // first fade step, 5/6.
    emit harness.model.menuBarInfoModeChanged(MenuBarInfoMode::none);
    EXPECT_TRUE(harness.backend.applied.empty()) << "the refresh waits for the next turn";
    harness.scheduler.runDue();
    // The controller already counts the label as gone, while the item goes on showing it until the
    // fade ends.
    EXPECT_EQ(controller.renderedStatusLabel(), std::nullopt);
    harness.scheduler.runDue();
    // 120 ms are five more steps of 24 ms: 4/6, 3/6, 2/6, 1/6 and 0. Then the button without a
    // label follows with its alpha back at 1, which makes eight buttons in all.
    harness.scheduler.advance(std::chrono::milliseconds(120));
    const auto& applied = harness.backend.applied;
    ASSERT_GE(applied.size(), 7u);
    // The refresh shows the old label; then 5/6 down to 0, all still wide and lettered.
    const std::vector<double> expected{1, 5 / 6.0, 4 / 6.0, 3 / 6.0, 2 / 6.0, 1 / 6.0, 0, 1};
    const auto seen = alphas(applied, 0);
    // The lengths must match before the loop indexes both lists.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_NEAR(seen[index], expected[index], 1e-12) << index;
    }
    // Every button but the last keeps the old text and width. If the item narrowed earlier, the
    // text would be cut off while it could still be seen.
    for (std::size_t index = 0; index + 1 < applied.size(); ++index) {
        EXPECT_EQ(applied[index].label, "Critical") << index;
        EXPECT_TRUE(applied[index].variableLength) << index;
    }
    EXPECT_EQ(applied.back().label, "");
    EXPECT_FALSE(applied.back().variableLength);
    // Without a label the item is 20 wide, the fixed length of the picture alone.
    EXPECT_EQ(StatusButtonRenderer::buttonSize(applied.back()).width(), 20);
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
}

TEST(StatusItemController, ALabelWithoutColourStaysAtFullStrengthWhileFading) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    harness.start();
    harness.settle();
    // The list was not cleared, so this covers the start and every fade step, not just the final
    // button.
    for (const auto& button : harness.backend.applied) {
        EXPECT_EQ(button.label, "Normal");
        EXPECT_EQ(button.labelColor, std::nullopt);
        EXPECT_EQ(button.labelAlpha, 1.0);
    }
    // The fade does run its steps; only the alpha stays put. Without this bound the loop above
    // would also pass if a single button had been published.
    EXPECT_GE(harness.backend.applied.size(), 6u);
}

TEST(StatusItemController, ALabelReplacingALabelChangesAtOnceAndStopsTheFade) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::fair);
    auto& controller = harness.start();
    // The first label is still fading in: this turn gives 1/6 and the next 24 ms give 2/6, so the
    // new label arrives in the middle of a fade.
    harness.scheduler.runDue();
    harness.scheduler.advance(std::chrono::milliseconds(24)); // 2/6
    ASSERT_TRUE(controller.isFading());

    // Label to label needs no fade, and the expectations hold without running the scheduler: the
    // change is published inside this call.
    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::serious));
    EXPECT_EQ(harness.backend.last().label, "Serious");
    EXPECT_EQ(harness.backend.last().labelColor, serious);
    EXPECT_EQ(harness.backend.last().labelAlpha, 1.0);
    EXPECT_FALSE(controller.isFading());
    // A step left over from the old fade would pull the new label back to a partial alpha.
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
}

TEST(StatusItemController, AFadeOutInterruptedByANewLabelFadesThatLabelIn) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::compactAlertOnly;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::critical);
    harness.start();
    harness.settle();

    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::fair)); // no label in this mode
    // The fade out goes to 5/6 in this turn, then two steps of 24 ms take it to 4/6 and 3/6.
    harness.scheduler.runDue();
    harness.scheduler.advance(std::chrono::milliseconds(48)); // 3/6 of the old label
    EXPECT_NEAR(harness.backend.last().labelAlpha, 3 / 6.0, 1e-12);
    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::serious));
    harness.settle();
    // The old fade never finishes: the item keeps the new label, wide.
    EXPECT_EQ(harness.backend.last().label, "Serious");
    EXPECT_TRUE(harness.backend.last().variableLength);
    EXPECT_EQ(harness.backend.last().labelAlpha, 1.0);
    // An empty label with a variable length would mean that the old fade had cleared the text but
    // left the item wide. No button in the whole history may look like that.
    for (const auto& button : harness.backend.applied) {
        EXPECT_FALSE(button.label.empty() && button.variableLength);
    }
}

TEST(StatusItemController, AModeChangeRefreshesAfterTheNewModeIsStored) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::temperature;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::fair, 48.0);
    harness.start();
    harness.settle();
    EXPECT_EQ(harness.backend.last().label, *formatTemperatureText(48.0));
    // The refresh runs a turn after the change signal. One that still read the old mode would
    // leave the temperature text here instead of "Fair".
    harness.model.setMenuBarInfoMode(MenuBarInfoMode::thermalStatus);
    harness.settle();
    EXPECT_EQ(harness.backend.last().label, "Fair");
    harness.model.publishIsPaused(true);
    harness.settle();
    EXPECT_EQ(harness.backend.last().label, "Paused");
    EXPECT_EQ(harness.backend.last().image, StatusItemImage::paused);
    // The model is still paused, so the label has to move from "Paused" to "Inactive" by
    // precedence.
    harness.model.publishLegalTermsAccepted(false);
    harness.settle();
    EXPECT_EQ(harness.backend.last().label, "Inactive");
}

// Nothing may run between changes: no fade, no refresh, no border animation.
TEST(StatusItemController, RunsNoTimerOverASteadyMinute) {
    StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    BraskoInsight insight;
    insight.message = "Close a heavy tab.";
    // The insight gives the popover a tip, which is what keeps a timer running while it is open.
    harness.model.recommendationSnapshot_.primaryInsight = insight;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::serious);
    auto& controller = harness.start();
    harness.settle();
    // The popover with its turning tip, opened and closed again.
    controller.togglePopover({1000, 0, 20, 22});
    harness.scheduler.advance(std::chrono::seconds(1));
    EXPECT_GT(harness.scheduler.pendingCount(), 0u) << "the tip turns while shown";
    controller.togglePopover({1000, 0, 20, 22});
    ASSERT_FALSE(controller.isPopoverShown());

    // The count is taken after the popover has closed, so any later button must come from
    // something still running in the background.
    const auto published = harness.backend.applied.size();
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
    // Looking after every second also catches work that is scheduled and ends again within the
    // minute, which one look at the end would miss.
    for (int second = 0; second < 60; ++second) {
        harness.scheduler.advance(std::chrono::seconds(1));
        EXPECT_EQ(harness.scheduler.pendingCount(), 0u) << second;
    }
    EXPECT_EQ(harness.backend.applied.size(), published);
}

TEST(StatusItemController, TheItemTogglesThePopover) {
    StatusItemHarness harness;
    auto& controller = harness.start();
    // The controller must have installed its handler by now; calling an empty std::function would
    // throw.
    ASSERT_TRUE(harness.backend.activate);
    EXPECT_FALSE(controller.isPopoverShown());
    harness.backend.activate({1000, 0, 20, 22});
    EXPECT_TRUE(controller.isPopoverShown());
    EXPECT_EQ(controller.popover().width(), 240);
    harness.backend.activate({1000, 0, 20, 22});
    EXPECT_FALSE(controller.isPopoverShown());
    // 10 ms is well inside the time in which a close by an outside click would still block the
    // item, so this tells the two kinds of close apart.
    harness.scheduler.advance(std::chrono::milliseconds(10));
    harness.backend.activate({1000, 0, 20, 22});
    EXPECT_TRUE(controller.isPopoverShown()) << "a close by the item itself does not hold the next click";
}

TEST(StatusItemController, AClickElsewhereOrLosingTheFocusClosesThePopover) {
    StatusItemHarness harness;
    auto& controller = harness.start();
    QWidget elsewhere;
    elsewhere.resize(50, 50);
    elsewhere.show();

    // A click inside the popover keeps it open.
    controller.togglePopover({1000, 0, 20, 22});
    auto& popover = controller.popover();
    QMouseEvent insidePress(QEvent::MouseButtonPress, QPointF(5, 5), popover.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the result can be checked on the next line
    // without running the event loop.
    QApplication::sendEvent(&popover, &insidePress);
    EXPECT_TRUE(controller.isPopoverShown());

    // A click in another of our windows closes it.
    QMouseEvent outsidePress(QEvent::MouseButtonPress, QPointF(5, 5), elsewhere.mapToGlobal(QPointF(5, 5)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &outsidePress);
    EXPECT_FALSE(controller.isPopoverShown());
    // That click reaching the item a moment later does not open it again...
    harness.scheduler.advance(std::chrono::milliseconds(100));
    // One physical click can both close the popover as an outside press and activate the item.
    // Without the hold, the second effect would undo the first.
    controller.togglePopover({1000, 0, 20, 22});
    EXPECT_FALSE(controller.isPopoverShown());
    // ...but the next click does.
    harness.scheduler.advance(std::chrono::milliseconds(100));
    // This is 200 ms after the close. The refused toggle at 100 ms must not have extended the
    // hold.
    controller.togglePopover({1000, 0, 20, 22});
    EXPECT_TRUE(controller.isPopoverShown());

    // Losing the focus to another application closes it too.
    emit popover.deactivated();
    EXPECT_FALSE(controller.isPopoverShown());
    // Moves past the hold that this close started as well.
    harness.scheduler.advance(std::chrono::seconds(1));
    controller.togglePopover({1000, 0, 20, 22});
    EXPECT_TRUE(controller.isPopoverShown()) << "a click long after the close opens it";

    // Once closed, clicks elsewhere are no longer watched.
    controller.closePopover();
    harness.scheduler.advance(std::chrono::seconds(1));
    // If presses were still watched, this one would count as a new outside close, and the toggle
    // in the same instant would be refused.
    QApplication::sendEvent(&elsewhere, &outsidePress);
    controller.togglePopover({1000, 0, 20, 22});
    EXPECT_TRUE(controller.isPopoverShown());
}

} // namespace
} // namespace torrivane
