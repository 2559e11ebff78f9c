/*
 * Tests the status item's popover from its placement down to single pixels. PopoverHarness starts
 * the controller, opens the popover at a fixed anchor and gives access to its content. Tests
 * either set the fake model's fields before opening, which the first read picks up, or publish
 * changes afterwards and call scheduler.runDue() so that the rows and the layout catch up. Clicks
 * and keys are checked through model.calls, the terminations counter and isPopoverShown().
 * Placement is also checked on its own as a plain calculation, and the last test renders six
 * states in light and dark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <unicode/locid.h>

#include "StatusItemTestSupport.h"
#include "app/ProductInfo.h"
#include "menubar/MenuActionButton.h"
#include "menubar/MenuBarContentView.h"
#include "menubar/PopoverText.h"
#include "menubar/PopoverWindow.h"
#include "menubar/RootPopoverView.h"
#include "menubar/ThermalAssistantSummaryView.h"
#include "menubar/ThermalAssistantTipView.h"
#include "menubar/TopProcessOffenderPopoverRow.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/PercentText.h"
#include "settings/ProcessIconView.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::snapshotAt;
using testing::StatusItemHarness;

const StatusItemAnchor itemAtTopRight{700, 0, 20, 22};

// Two offenders made here differ in name, share and, if given, category; the other values are
// fixed. The first argument is derived from the name, so "clang" becomes "process:clang" and
// different names stay distinct.
ProcessOffender offender(std::string name, double cpuPercent,
                         ProcessOffenderCategory category = ProcessOffenderCategory::developerWorkload) {
    return ProcessOffender("process:" + name, name, std::nullopt, std::nullopt, 4242, 3, cpuPercent, category, true, {},
                           {}, std::nullopt);
}

// Kind and title are the same for all insights made here; the message is the part that the tip is
// expected to show.
BraskoInsight insight(std::string message) {
    BraskoInsight result;
    result.kind = BraskoInsightKind::topCpuOffender;
    result.title = "Heavy work";
    result.message = std::move(message);
    return result;
}

// The look is switched by the palette alone: a dark Window colour with white text, or a light one
// with black text.
QPalette appearance(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(236, 236, 238));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// Flattens the visible items into strings in their order on screen, so a whole menu can be
// compared in one go. Rows give their title, dividers "--", and the two special views a fixed
// word. An item of another kind adds nothing, so a new kind of item needs a branch here before a
// comparison can notice it.
std::vector<std::string> rowTitles(const MenuBarContentView& content) {
    std::vector<std::string> titles;
    for (auto* item : content.visibleItems()) {
        if (auto* row = qobject_cast<MenuActionButton*>(item)) {
            titles.push_back(row->title().toStdString());
        } else if (qobject_cast<PopoverDivider*>(item)) {
            titles.push_back("--");
        } else if (qobject_cast<ThermalAssistantSummaryView*>(item)) {
            titles.push_back("summary");
        } else if (qobject_cast<TopProcessOffenderPopoverRow*>(item)) {
            titles.push_back("consumer");
        }
    }
    return titles;
}

struct PopoverHarness : StatusItemHarness {
    // Layout requests are posted events: let them through around each action.
    PopoverHarness() {
        // A null receiver means the events of all objects. Limiting the type to LayoutRequest
        // leaves other posted events in the queue.
        scheduler.settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
    }
    // Starts the controller on first use and toggles only when the popover is closed, since a
    // toggle on an open one would close it. That makes it usable again after closePopover(). The
    // final runDue() lets the work scheduled by opening finish before a test looks at sizes or
    // rows.
    PopoverWindow& open() {
        auto& started = controller ? *controller : start();
        if (!started.isPopoverShown()) {
            started.togglePopover(itemAtTopRight);
        }
        scheduler.runDue();
        return started.popover();
    }
    // Needs a started controller, so call open() or start() first. The root has separate contents
    // for before and after acceptance, so ask again after the terms change instead of keeping an
    // old reference.
    MenuBarContentView& content() { return controller->popover().root().content(); }
};

TEST(PopoverPlacement, UnderTheItemInsideTheAvailableArea) {
    const QRect screen(0, 0, 1920, 1080);
    const QRect topPanel(0, 28, 1920, 1052);
    const QRect bottomPanel(0, 0, 1920, 1040);
    const QSize size(240, 300);
    struct Case {
        QRect anchor;
        QRect available;
        QPoint expected;
    };
    // With a gap of 4, the first case gives x = 1000 + 10 - 120 = 890 and y = 3 + 22 + 4 = 29. At
    // the right edge 1900 + 10 - 120 = 1790 is pulled back to 1920 - 240 = 1680, and at the left
    // edge -108 becomes 0. Above the bottom panel 1045 - 4 - 300 = 741 would reach below the
    // available area, so it becomes 1040 - 300 = 740.
    const Case cases[] = {
        {QRect(1000, 3, 20, 22), topPanel, QPoint(890, 29)},        // centred under the item
        {QRect(1000, 0, 0, 0), topPanel, QPoint(880, 28)},          // a point: kept below the panel
        {QRect(1900, 3, 20, 22), topPanel, QPoint(1680, 29)},       // clamped at the right edge
        {QRect(2, 3, 20, 22), topPanel, QPoint(0, 29)},             // and at the left edge
        {QRect(1000, 1045, 20, 30), bottomPanel, QPoint(890, 740)}, // above a bottom panel
        {QRect(1000, 1078, 0, 0), bottomPanel, QPoint(880, 740)},
    };
    for (const auto& testCase : cases) {
        const QRect placed = PopoverWindow::placement(testCase.anchor, size, screen, testCase.available);
        EXPECT_EQ(placed.topLeft(), testCase.expected) << testCase.anchor.x() << "," << testCase.anchor.y();
        EXPECT_EQ(placed.size(), size);
        EXPECT_TRUE(testCase.available.contains(placed));
    }
}

TEST(Popover, IsATwoHundredFortyPixelPanelUnderTheItem) {
    PopoverHarness harness;
    auto& popover = harness.open();
    EXPECT_EQ(popover.width(), 240);
    EXPECT_EQ(popover.root().width(), 240);
    EXPECT_TRUE(popover.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popover.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_GE(popover.y(), 0);
    // QRect::right() is the last column inside the rectangle on both sides, so equal values mean
    // the popover just touches the edge.
    EXPECT_LE(popover.geometry().right(), popover.screen()->availableGeometry().right());
    // The window must be exactly as tall as its content needs at this width, with neither spare
    // space nor a cut-off row.
    const int contentHeight = popover.root().heightForWidth(240);
    EXPECT_EQ(popover.height(), contentHeight);
    // Every row lies inside the panel.
    for (auto* item : harness.content().visibleItems()) {
        // Items may sit inside nested widgets, so their origin is mapped to the popover before the
        // rectangles are compared.
        EXPECT_TRUE(popover.rect().contains(QRect(item->mapTo(&popover, QPoint(0, 0)), item->size())))
            << item->metaObject()->className();
    }
}

TEST(Popover, AboveABottomPanelItGrowsUpwards) {
    PopoverHarness harness;
    auto& controller = harness.start();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places a 22 pixel high item flush with the screen's lower edge. On a screen 1080 high,
    // bottom() is 1079, so y is 1058 and 1058 + 22 = 1080.
    const StatusItemAnchor bottomItem{screen.center().x(), screen.bottom() - 21, 20, 22};
    controller.togglePopover(bottomItem);
    auto& popover = controller.popover();
    // QRect::bottom() is y + height - 1, so adding 1 gives the real lower edge, which must stay
    // one gap above the item.
    EXPECT_EQ(popover.geometry().bottom() + 1, bottomItem.y - PopoverWindow::gap);
    const int shortHeight = popover.height();

    harness.model.processOffenderSnapshot_.state = ProcessOffenderSnapshotState::ready;
    harness.model.publishProcessOffenderSnapshot(
        {ProcessOffenderSnapshotState::ready, {offender("clang", 40)}, false, {}});
    harness.scheduler.runDue();
    // The consumer row makes the popover taller while the check below finds its lower edge where
    // it was, so the top edge has moved up.
    EXPECT_GT(popover.height(), shortHeight);
    EXPECT_EQ(popover.geometry().bottom() + 1, bottomItem.y - PopoverWindow::gap);
}

TEST(Popover, RowsFollowTheCoordinator) {
    PopoverHarness harness;
    // Set on the fields directly, with no notification, because nothing is listening yet; opening
    // reads them.
    harness.model.processOffenderSnapshot_.state = ProcessOffenderSnapshotState::ready;
    // Two offenders are given but a single consumer row is expected, showing the first of them.
    harness.model.processOffenderSnapshot_.offenders = {offender("clang", 12.5), offender("make", 3)};
    harness.open();
    using Rows = std::vector<std::string>;
    const Rows full{"summary",
                    "--",
                    "consumer",
                    "--",
                    "Disable Monitoring",
                    "--",
                    "Preferences...",
                    "Check for Updates...",
                    "Help / Feedback...",
                    "--",
                    "Quit"};
    EXPECT_EQ(rowTitles(harness.content()), full);
    auto* consumer = harness.content().offenderRow();
    EXPECT_EQ(consumer->caption().text(), "Highest CPU Usage");
    EXPECT_EQ(consumer->name().text(), "clang");
    // Formatted by the same helper as the row, so the check holds under any default locale.
    EXPECT_EQ(consumer->share().text(), formatPercent(12.5, 2));
    EXPECT_EQ(consumer->icon().iconSize(), 18);
    EXPECT_EQ(harness.content().monitoringRow()->symbolName(), "pause.fill");

    // Without consumers (or with them hidden) neither the row nor its divider shows.
    harness.model.setShowProcessOffenders(false);
    harness.scheduler.runDue();
    Rows withoutConsumer = full;
    // Removes the entries at index 1 and 2, the divider and "consumer". The list then starts with
    // "summary", "--", "Disable Monitoring", with no doubled divider.
    withoutConsumer.erase(withoutConsumer.begin() + 1, withoutConsumer.begin() + 3);
    EXPECT_EQ(rowTitles(harness.content()), withoutConsumer);
    // Showing consumers is allowed again but the snapshot is empty, so this checks the lack of
    // data separately from the setting.
    harness.model.setShowProcessOffenders(true);
    harness.model.publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
    harness.scheduler.runDue();
    EXPECT_EQ(rowTitles(harness.content()), withoutConsumer);

    harness.model.publishIsPaused(true);
    harness.scheduler.runDue();
    EXPECT_EQ(harness.content().monitoringRow()->title(), "Enable Monitoring");
    EXPECT_EQ(harness.content().monitoringRow()->symbolName(), "play.fill");

    // Before the terms are accepted: the inactive summary, preferences and quit.
    harness.model.publishLegalTermsAccepted(false);
    harness.scheduler.runDue();
    EXPECT_EQ(rowTitles(harness.content()), (Rows{"summary", "--", "Preferences...", "--", "Quit"}));
    EXPECT_EQ(harness.content().summary().presentation().status, PresentationStatus::inactive);
    // The shorter menu must shrink the window too, not leave the old height behind.
    EXPECT_EQ(harness.controller->popover().height(), harness.controller->popover().root().heightForWidth(240));
}

TEST(Popover, AsksForFreshConsumersEachTimeItOpens) {
    PopoverHarness harness;
    auto& controller = harness.start();
    // Counts afresh on each call, since the model keeps adding to its list.
    auto refreshes = [&] {
        return std::count(harness.model.calls.begin(), harness.model.calls.end(), "refreshProcessOffendersNow()");
    };
    controller.togglePopover(itemAtTopRight);
    EXPECT_EQ(refreshes(), 1);
    // Closes the popover, and the next toggle opens it again. Two openings and one closing give 2,
    // so closing asks for nothing.
    controller.togglePopover(itemAtTopRight);
    controller.togglePopover(itemAtTopRight);
    EXPECT_EQ(refreshes(), 2);
}

TEST(Popover, EverySymbolItDrawsIsInTheGlyphTable) {
    // The statuses are listed by hand, so a new one has to be added here to be covered.
    for (auto status : {PresentationStatus::normal, PresentationStatus::fair, PresentationStatus::serious,
                        PresentationStatus::critical, PresentationStatus::paused, PresentationStatus::inactive}) {
        EXPECT_TRUE(QtTheme::symbolCodePoint(statusSymbol(status))) << statusSymbol(status);
    }
    PopoverHarness harness;
    harness.open();
    harness.model.publishIsPaused(true); // "play.fill" as well as "pause.fill"
    harness.scheduler.runDue();
    // Both contents are searched, whichever one is on screen, because findChildren() also returns
    // hidden rows.
    for (auto* content : {&harness.controller->popover().root().acceptedContent(),
                          &harness.controller->popover().root().preAcceptanceContent()}) {
        for (auto* row : content->findChildren<MenuActionButton*>()) {
            EXPECT_TRUE(QtTheme::symbolCodePoint(row->symbolName())) << row->symbolName();
        }
    }
    // The monitoring row carries "play.fill" once paused, so the loop above no longer meets
    // "pause.fill" and it is looked up by name.
    EXPECT_TRUE(QtTheme::symbolCodePoint("pause.fill") && QtTheme::symbolCodePoint("lightbulb"));
}

TEST(Popover, TheShareIsWrittenAgainWhenTheLocaleChanges) {
    PopoverHarness harness;
    harness.model.processOffenderSnapshot_.state = ProcessOffenderSnapshotState::ready;
    harness.model.processOffenderSnapshot_.offenders = {offender("clang", 12.5)};
    // ICU's default locale belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow. The checks in between are EXPECTs, which do not leave the
    // test, so a mismatch still reaches that last line.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    harness.open();
    auto* row = harness.content().offenderRow();
    EXPECT_EQ(row->share().text(), "12.50%");
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    // Changing ICU's default does not tell Qt anything, so the event that makes the row write its
    // text again is sent by hand.
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(row, &change);
    // German uses a decimal comma and a no-break space before the percent sign.
    EXPECT_EQ(row->share().text(), QStringLiteral("12,50\u00A0%"));
    icu::Locale::setDefault(previous, status);
}

TEST(Popover, RowActions) {
    struct Case {
        const char* row;
        std::vector<std::string> calls; // after the click and the next turn
        bool staysOpen;
        int terminations;
    };
    const std::string help = "openURL(" + ProductInfo::siteURL().toString().toStdString() + ")";
    const Case cases[] = {
        {"Disable Monitoring", {"setPaused(true)"}, true, 0},
        {"Preferences...", {"showSettings()"}, false, 0},
        {"Check for Updates...", {"checkForAppUpdates()"}, false, 0},
        {"Help / Feedback...", {help}, false, 0},
        {"Quit", {}, false, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.row);
        PopoverHarness harness;
        harness.open();
        // Drops what opening recorded, such as the refresh of the consumers, so that the
        // comparison below sees the click's calls alone.
        harness.model.calls.clear();
        MenuActionButton* row = nullptr;
        for (auto* item : harness.content().visibleItems()) {
            if (auto* button = qobject_cast<MenuActionButton*>(item); button && button->title() == testCase.row) {
                row = button;
            }
        }
        // Ends the whole test if a title matches no visible row, before the pointer is used.
        ASSERT_NE(row, nullptr);
        // Clicks five pixels from the right edge to show that the row reacts over its width and
        // not just on its text.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 5, row->height() / 2));
        // Checked before runDue(): the popover is already closed while the request for the
        // settings still waits in the scheduler.
        if (std::string(testCase.row) == "Preferences...") {
            EXPECT_TRUE(harness.model.calls.empty()) << "the settings open after the popover is gone";
            EXPECT_FALSE(harness.controller->isPopoverShown());
        }
        harness.scheduler.runDue();
        EXPECT_EQ(harness.model.calls, testCase.calls);
        EXPECT_EQ(harness.controller->isPopoverShown(), testCase.staysOpen);
        // Quit leaves model.calls empty and shows up in this counter instead.
        EXPECT_EQ(harness.terminations, testCase.terminations);
    }
}

TEST(Popover, ControlQQuitsAfterClosing) {
    PopoverHarness harness;
    auto& popover = harness.open();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
    // Sent straight to the window, so the test does not depend on keyboard focus. No runDue()
    // follows, so closing and quitting must both be done when this returns.
    QApplication::sendEvent(&popover, &press);
    EXPECT_FALSE(harness.controller->isPopoverShown());
    EXPECT_EQ(harness.terminations, 1);
}

TEST(Popover, SummaryShowsTheTipOnlyWithAnActionMessage) {
    PopoverHarness harness;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::fair, 55.0, ThermalTrend::rising);
    harness.open();
    auto& summary = harness.content().summary();
    EXPECT_EQ(summary.presentation().trendLabel, "Rising");
    EXPECT_FALSE(summary.tip().isVisible()) << "a trend label alone shows no message line";
    EXPECT_FALSE(summary.note().isVisible());

    // The insight brings an action message, which is what makes the tip appear; the rising trend
    // was there before.
    harness.model.publishRecommendationSnapshot({insight("Close the build."), {}, {}});
    harness.scheduler.runDue();
    EXPECT_TRUE(summary.tip().isVisible());
    EXPECT_EQ(summary.tip().message(), "Close the build.");
    EXPECT_EQ(summary.tip().accentColor(), QColor(255, 187, 79));

    // The insight is still in the model, yet pausing takes the tip away, puts the note in its
    // place and removes the temperature text.
    harness.model.publishIsPaused(true);
    harness.scheduler.runDue();
    EXPECT_FALSE(summary.tip().isVisible());
    EXPECT_TRUE(summary.note().isVisible());
    EXPECT_EQ(summary.note().text(), "Monitoring paused.");
    EXPECT_EQ(summary.presentation().popoverTemperatureText, std::nullopt);

    // messageText() needs no view, so a presentation filled in by hand is enough to check how
    // trend and message are joined.
    ThermalAssistantPresentation withTrend;
    withTrend.trendLabel = "Cooling";
    withTrend.actionMessage = "Keep going.";
    EXPECT_EQ(ThermalAssistantSummaryView::messageText(withTrend), "Cooling - Keep going.");
}

TEST(Popover, TheWrappedMessageGetsItsWholeHeight) {
    PopoverHarness harness;
    harness.model.recommendationSnapshot_ = {
        insight("Visual Studio Code is using a lot of CPU. Quit it if you do not need it now."), {}, {}};
    harness.open();
    auto& tip = harness.content().summary().tip();
    // A label that wraps can be given the height of fewer lines than it needs; comparing with
    // heightForWidth() at the actual width catches text that is cut off.
    EXPECT_EQ(tip.height(), tip.heightForWidth(tip.width()));
    EXPECT_GT(tip.height(), 40) << "three lines of text";
    // 240 less 7 on each side and 10 on each side leaves 206.
    EXPECT_EQ(tip.width(), 240 - 2 * 7 - 2 * 10);

    harness.model.publishIsPaused(true);
    harness.scheduler.runDue();
    auto& note = harness.content().summary().note();
    // Publishes the unchanged snapshot again, so the note's height is checked after one more
    // refresh and not just after it first appears.
    harness.model.publishThermalSnapshot(harness.model.thermalSnapshot_);
    harness.scheduler.runDue();
    EXPECT_EQ(note.height(), note.heightForWidth(note.width()));
}

TEST(Popover, TheTipBorderTurnsOncePerFourPointEightSecondsOnlyWhileShown) {
    PopoverHarness harness;
    harness.model.recommendationSnapshot_ = {insight("Close the build."), {}, {}};
    harness.open();
    auto& tip = harness.content().summary().tip();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_TRUE(tip.isTurning());
    EXPECT_NEAR(tip.gradientStartAngle(), 0, 1e-6);
    harness.scheduler.advance(std::chrono::milliseconds(1200));
    // 1200 of 4800 ms is a quarter turn, which is pi / 2.
    EXPECT_NEAR(tip.gradientStartAngle(), std::numbers::pi / 2, 0.01);
    harness.scheduler.advance(std::chrono::milliseconds(3600));
    // After 1200 + 3600 = 4800 ms the angle may be just above 0 or just below a full turn. Adding
    // 0.01 before the remainder brings both close to 0.01: an angle of 2 pi - 0.005 gives 0.005,
    // which is within the tolerance.
    EXPECT_NEAR(std::fmod(tip.gradientStartAngle() + 0.01, 2 * std::numbers::pi), 0.01, 0.02);

    harness.controller->closePopover();
    EXPECT_FALSE(tip.isTurning());
    // A closed popover must leave no animation step waiting, or it would keep waking the program.
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
    // Time passes while the popover is closed. An angle that kept following the clock would be off
    // by about 1.31 by now, so the 0 expected below shows that the turn starts afresh.
    harness.scheduler.advance(std::chrono::seconds(1));
    harness.open();
    EXPECT_TRUE(tip.isTurning());
    EXPECT_NEAR(tip.gradientStartAngle(), 0, 1e-6) << "a tip on screen again starts from 0";
}

// Each state of the popover, light and dark, with probes of the colours.
TEST(PopoverScreenshots, EveryState) {
    struct State {
        const char* name;
        ThermalBand band;
        bool paused;
        bool accepted;
        bool consumers;
        bool insight;
        const char* hovered; // a row under the pointer, or null
    };
    // A hovered title has to exist in its state: "Enable Monitoring" appears because that case is
    // paused, and "Quit" is among the few rows left before acceptance.
    const State states[] = {
        {"normal", ThermalBand::normal, false, true, true, false, nullptr},
        {"fair", ThermalBand::fair, false, true, true, true, nullptr},
        {"serious", ThermalBand::serious, false, true, true, true, "Preferences..."},
        {"critical", ThermalBand::critical, false, true, false, true, nullptr},
        {"paused", ThermalBand::serious, true, true, false, true, "Enable Monitoring"},
        {"inactive", ThermalBand::normal, false, false, false, false, "Quit"},
    };
    for (const auto& state : states) {
        for (bool dark : {false, true}) {
            const std::string name = std::string("menubar-popover-") + state.name + (dark ? "-dark" : "-light");
            SCOPED_TRACE(name);
            PopoverHarness harness;
            // The fields are filled before open(), so the first layout already has the final
            // content.
            harness.model.legalTermsAccepted_ = state.accepted;
            harness.model.isPaused_ = state.paused;
            harness.model.settings_.experimentalTemperatureSensorsEnabled = true;
            harness.model.thermalSnapshot_ = snapshotAt(state.band, 61.4, ThermalTrend::rising);
            if (state.consumers) {
                harness.model.processOffenderSnapshot_.state = ProcessOffenderSnapshotState::ready;
                harness.model.processOffenderSnapshot_.offenders = {offender("Visual Studio Code", 37.25)};
            }
            if (state.insight) {
                harness.model.recommendationSnapshot_ = {
                    insight("Visual Studio Code is using a lot of CPU. Quit it if you do not need it now."), {}, {}};
            }
            auto& popover = harness.open();
            // Applied after opening, so the widgets must follow a palette change while they are on
            // screen.
            popover.setPalette(appearance(dark));
            MenuActionButton* hovered = nullptr;
            if (state.hovered) {
                for (auto* item : harness.content().visibleItems()) {
                    if (auto* row = qobject_cast<MenuActionButton*>(item); row && row->title() == state.hovered) {
                        hovered = row;
                    }
                }
                ASSERT_NE(hovered, nullptr);
                // A synthetic event sets the hover without moving the real pointer, so the picture
                // does not depend on where that is.
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QApplication::sendEvent(hovered, &enter);
                EXPECT_TRUE(hovered->isHovering());
            }
            const QImage image = testing::saveScreenshot(popover, name);
            EXPECT_EQ(image.width(), 240);

            // The panel's background, away from the rounded corners.
            EXPECT_EQ(image.pixelColor(120, image.height() - 3).rgb(), QtTheme::windowBackground(dark).rgb());
            if (hovered) {
                // Four pixels from the row's right edge at half height, where the highlight's fill
                // is expected and no text.
                const QPoint inside = hovered->mapTo(&popover, QPoint(hovered->width() - 4, hovered->height() / 2));
                EXPECT_EQ(image.pixelColor(inside).rgb(), QtTheme::color(Theme::Colors::flame).rgb());
            }
            // The status name is written in the status colour.
            const auto& summary = harness.content().summary();
            const QRect line = summary.statusLineRect().translated(summary.mapTo(&popover, QPoint(0, 0)));
            QColor accent = statusAccentColor(summary.presentation().status, dark);
            const QColor background = QtTheme::windowBackground(dark);
            const double alpha = accent.alphaF();
            // A translucent accent is mixed with the background as it appears on screen. With
            // alpha 0.5, a channel of 200 over 30 becomes 100 + 15 = 115; with alpha 1 the accent
            // stays as it is.
            accent = QColor::fromRgbF(float(accent.redF() * alpha + background.redF() * (1 - alpha)),
                                      float(accent.greenF() * alpha + background.greenF() * (1 - alpha)),
                                      float(accent.blueF() * alpha + background.blueF() * (1 - alpha)));
            // The largest possible sum of three channel differences, 765, so the first pixel
            // compared can lower it.
            int closest = 255 * 3;
            // Both ends belong to the line, because QRect::bottom() is its last row. Smoothed text
            // has many mixed pixels, so the search keeps the closest match over the area instead
            // of testing one fixed point.
            for (int y = line.top(); y <= line.bottom(); ++y) {
                for (int x = line.left() + 23; x < line.left() + 80; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    closest = std::min(closest, std::abs(pixel.red() - accent.red()) +
                                                    std::abs(pixel.green() - accent.green()) +
                                                    std::abs(pixel.blue() - accent.blue()));
                }
            }
            // The limit covers the three channels together, for example 4 in each.
            EXPECT_LE(closest, 12) << accent.name().toStdString();
        }
    }
}

} // namespace
} // namespace torrivane
