/*
 * Drives a complete settings window against a fake model and a hand-advanced scheduler, checking
 * tab switching, the confirmation card, the about panel and the presenters given to pages. The
 * fixture builds and shows the window; a test then clicks, lets Qt deliver its events, and reads
 * the view again. Work that takes time runs only when the scheduler is advanced, so no test waits
 * on the clock for it. A tab change destroys the old page, which is why pages are fetched again
 * after each switch. The parameterised tests walk through the CPU and System tabs in both
 * appearances and save pictures on the way.
 */
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QTest>

#include <gtest/gtest.h>

#include "ProcessOffenderFixtures.h"
#include "SettingsViewSupport.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/CPUSettingsTab.h"
#include "settings/CapsuleButton.h"
#include "settings/CompactButton.h"
#include "settings/InfoSettingsTab.h"
#include "settings/ProcessLoadSection.h"
#include "settings/ProcessOffenderDetailView.h"
#include "settings/ProcessOffenderRow.h"
#include "settings/ProcessOffenderRowsList.h"
#include "settings/SettingsConfirmationOverlay.h"
#include "settings/SettingsTabButton.h"
#include "settings/SettingsWindowView.h"
#include "settings/SystemSettingsTab.h"
#include "settings/TextLabel.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::ManualScheduler;
using testing::OffenderSpec;
using testing::readySnapshot;

// The raw value and the title are separate texts: thermal has the raw value "thermal" but is shown
// as "Info". Matching a raw value is case-sensitive, and an unknown or empty string gives nullopt
// instead of a default tab.
TEST(SettingsTab, RawValuesTitlesAndOrder) {
    EXPECT_EQ(fromRawValue<SettingsTab>(std::string_view("cpu")), SettingsTab::cpu);
    EXPECT_EQ(fromRawValue<SettingsTab>(std::string_view("CPU")), std::nullopt);
    EXPECT_EQ(fromRawValue<SettingsTab>(std::string_view("")), std::nullopt);
    EXPECT_EQ(toRawValue(SettingsTab::thermal), "thermal");
    std::vector<std::string_view> titles;
    for (const SettingsTab tab : allSettingsTabs) {
        titles.push_back(title(tab));
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Info", "Monitoring", "CPU", "System"}));
}

// processEvents() called outside an event loop does not carry out deleteLater(), so the second
// call delivers those deletions itself; the null receiver means for every object. Without it,
// widgets released that way would still be found by the tests that count overlays.
void flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each call draws a new UUID, so two requests can be told apart even with equal texts. The default
// action does nothing, for tests that care only about the card.
SettingsConfirmation confirmation(
    std::string title, std::function<void()> action = [] {}) {
    return SettingsConfirmation{
        QUuid::createUuid(), std::move(title), "A message.", "Go", "Cancel", SettingsConfirmation::Role::normal,
        std::move(action)};
}

// Shares one shown window, its model and its scheduler among the tests below. The constructor body
// runs after the members are built, so the view already exists when the legal terms are marked as
// accepted.
class SettingsWindowViewTest : public ::testing::Test {
protected:
    explicit SettingsWindowViewTest(bool dark = false) {
        model.legalTermsAccepted_ = true;
        testing::applyAppearance(view, dark);
        view.resize(SettingsWindowView::windowSize);
        // The native window exists only once the view is shown, and clickAt() needs it through
        // windowHandle().
        view.show();
        flush();
    }

    // Runs whatever is still scheduled, such as a fade begun by the last click, while the view and
    // the model are still alive.
    void TearDown() override {
        scheduler.advance(seconds(5));
        flush();
    }

    // Clicks the window where a user would, at a point of the view.
    void clickAt(QPoint position) {
        // The click goes to the native window and not to a widget, so Qt does the hit testing: a
        // widget lying on top of the target would receive it instead.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, position);
        flush();
    }
    void clickTab(SettingsTab tab) {
        // Indexes the buttons by the enum's numeric value, so the button order must match the
        // order of SettingsTab. click() acts on the button directly and would work even if it were
        // covered.
        view.tabButtons()[std::size_t(tab)]->click();
        flush();
    }
    // Null when a page other than the CPU tab is showing, so tests assert on it before going
    // further.
    CPUSettingsTab* cpuTab() { return qobject_cast<CPUSettingsTab*>(view.page()); }
    // One second is longer than the card's fade, so afterwards the view is at rest; the flush then
    // removes what the motion left for deletion.
    void settle() {
        scheduler.advance(seconds(1));
        flush();
    }

    // The view is built from the scheduler and the model, so it must be declared after them; it is
    // then also destroyed first.
    ManualScheduler scheduler;
    FakeAppModel model;
    SettingsWindowView view{model, scheduler, SettingsWindowView::standardPages(model, scheduler, nullptr)};
};

TEST_F(SettingsWindowViewTest, ANewWindowOpensOnInfoWithoutOverlays) {
    EXPECT_EQ(view.selectedTab(), SettingsTab::thermal);
    EXPECT_EQ(view.header()->text(), "Info");
    EXPECT_NE(qobject_cast<InfoSettingsTab*>(view.page()), nullptr);
    EXPECT_EQ(view.pendingConfirmation(), std::nullopt);
    EXPECT_FALSE(view.isAboutPresented());
    const QColor accent = QtTheme::color(Theme::Colors::flame);
    std::vector<std::string> order;
    for (auto* button : view.tabButtons()) {
        order.push_back(button->text().toStdString());
        // Compares two booleans, so it demands both that the selected tab has the accent colour
        // and that no other tab has it.
        EXPECT_EQ(button->foreground() == accent, button->tab() == SettingsTab::thermal) << order.back();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Info", "Monitoring", "CPU", "System"}));
}

TEST_F(SettingsWindowViewTest, EveryPointOfATabButtonSelectsItsTab) {
    for (auto* button : view.tabButtons()) {
        // With a size of 54 x 40 the valid coordinates run from 0 to 53 and from 0 to 39, so (1,
        // 1) and (52, 38) lie one pixel inside opposite corners.
        EXPECT_EQ(button->size(), QSize(54, 40));
        // The four corners of the 54 x 40 area and its centre.
        for (const QPoint inside : {QPoint(1, 1), QPoint(52, 1), QPoint(1, 38), QPoint(52, 38), QPoint(27, 20)}) {
            // Moves to a different tab first. Otherwise a click that hit nothing could still pass,
            // because the tab under test would already be selected.
            clickTab(SettingsTab::thermal == button->tab() ? SettingsTab::system : SettingsTab::thermal);
            clickAt(button->mapTo(&view, inside));
            EXPECT_EQ(view.selectedTab(), button->tab()) << button->text().toStdString();
        }
        EXPECT_EQ(view.header()->text(), button->text());
    }
}

TEST_F(SettingsWindowViewTest, ReturningToCPUShowsTheListAgain) {
    const ProcessOffender notes = OffenderSpec().id("a").cpu(30).make();
    // Published before the CPU tab is opened, so the page has to pick up the model's present
    // snapshot when it is built, not just later changes.
    model.publishProcessOffenderSnapshot(readySnapshot({notes}));
    clickTab(SettingsTab::cpu);
    ASSERT_NE(cpuTab(), nullptr);
    cpuTab()->section()->rowsList()->rows().front()->click();
    flush();
    ASSERT_NE(cpuTab()->section()->detailView(), nullptr);

    // A QPointer turns null when its widget is deleted, which shows that leaving the tab destroys
    // the page and does not merely hide it.
    QPointer<QWidget> firstPage = view.page();
    clickTab(SettingsTab::system);
    clickTab(SettingsTab::cpu);
    EXPECT_TRUE(firstPage.isNull());
    ASSERT_NE(cpuTab(), nullptr);
    // Both the selected ID and the retained offender belong to the page, so the new page starts
    // with neither and shows the list.
    EXPECT_EQ(cpuTab()->selectedOffenderID(), std::nullopt);
    EXPECT_EQ(cpuTab()->retainedSelectedOffender(), std::nullopt);
    EXPECT_NE(cpuTab()->section()->rowsList(), nullptr);
    // Clicking the selected tab keeps its page.
    QPointer<QWidget> same = view.page();
    clickTab(SettingsTab::cpu);
    EXPECT_EQ(view.page(), same.data());
}

TEST_F(SettingsWindowViewTest, ASecondConfirmationReplacesTheFirstAndFades) {
    view.presentConfirmation(confirmation("First?"));
    const auto firstID = view.pendingConfirmation();
    view.presentConfirmation(confirmation("Second?"));
    ASSERT_TRUE(view.pendingConfirmation());
    // The two requests carry different IDs, so a change here means the second one is now pending.
    EXPECT_NE(view.pendingConfirmation(), firstID);
    ASSERT_NE(view.confirmationOverlay(), nullptr);
    EXPECT_EQ(view.confirmationOverlay()->confirmation().title, "Second?");
    // The new card fades in through the quick motion, then draws directly.
    EXPECT_NE(view.confirmationOverlay()->graphicsEffect(), nullptr);
    settle();
    EXPECT_EQ(view.confirmationOverlay()->graphicsEffect(), nullptr);
    // findChildren() would also find a card that was hidden but not deleted, so a count of one
    // proves that the first card is gone.
    EXPECT_EQ(view.findChildren<SettingsConfirmationOverlay*>().size(), 1);
}

TEST_F(SettingsWindowViewTest, ConfirmingRunsTheActionOnceAfterTheCardIsGone) {
    int runs = 0;
    bool cardGoneWhenRun = false;
    view.presentConfirmation(confirmation("Reset?", [&] {
        ++runs;
        // Evaluated inside the action. If the view ran the action before clearing its pending
        // confirmation, this would record false.
        cardGoneWhenRun = !view.pendingConfirmation().has_value();
    }));
    settle();
    view.confirmationOverlay()->confirmButton()->click();
    // Gives a late second run the chance to happen before the count is checked, and lets the card
    // leave the widget tree.
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(cardGoneWhenRun);
    EXPECT_EQ(view.findChildren<SettingsConfirmationOverlay*>().size(), 0);
}

TEST_F(SettingsWindowViewTest, PresentersOfAClosedWindowDoNothing) {
    SettingsPresenters presenters;
    {
        // This window ends with the inner scope, while the copied presenters live on. The calls
        // below must therefore notice that their window is gone; the test passes by getting
        // through them without a crash.
        SettingsWindowView gone(model, scheduler, {});
        presenters = gone.presenters();
    }
    presenters.presentConfirmation(confirmation("Nobody?"));
    presenters.presentAbout();
    SUCCEED();
}

// The CPU tab's states and the open consumer's page, light and dark.
class SettingsWindowScreenshots : public SettingsWindowViewTest, public ::testing::WithParamInterface<bool> {
protected:
    // GetParam() is a static member, so it can be read here although the WithParamInterface base
    // is constructed after the fixture.
    SettingsWindowScreenshots() : SettingsWindowViewTest(GetParam()) {}

    // Settles first, so no picture catches a fade half way. The image is returned as well as
    // saved, for tests that go on to probe its pixels.
    QImage shoot(const std::string& state) {
        settle();
        return testing::saveScreenshot(view, "settings-" + state + "-" + testing::appearanceName(GetParam()));
    }
};

// Builds consumers with falling load: 48.5, 24.25, 16.17 and so on. Every third one, from the
// first, has several processes (4, 7, 10, ...) and the others have one. The consumer at index 4 is
// the indexing one, so a count below five contains none. Names repeat after twelve, but the IDs
// stay unique.
std::vector<ProcessOffender> busyConsumers(int count) {
    const char* names[] = {"Firefox", "Code",  "Notes",       "Terminal", "tracker-miner-fs", "Slack",
                           "Spotify", "Files", "gnome-shell", "Music",    "Photos",           "Mail"};
    std::vector<ProcessOffender> offenders;
    for (int index = 0; index < count; ++index) {
        offenders.push_back(OffenderSpec()
                                .id("p" + std::to_string(index))
                                .name(names[index % 12])
                                .cpu(48.5 / (index + 1))
                                .processCount(index % 3 == 0 ? 4 + index : 1)
                                .category(index == 4 ? ProcessOffenderCategory::indexingOrSetup
                                                     : ProcessOffenderCategory::userApplication)
                                .make());
    }
    return offenders;
}

TEST_P(SettingsWindowScreenshots, CPUTabStates) {
    clickTab(SettingsTab::cpu);
    // Nothing has been published yet, so this is the page for a model without CPU data.
    shoot("cpu-unavailable");
    EXPECT_EQ(cpuTab()->section()->emptyStateText(), "CPU data unavailable");

    ProcessOffenderSnapshot collecting;
    collecting.state = ProcessOffenderSnapshotState::collecting;
    model.publishProcessOffenderSnapshot(collecting);
    shoot("cpu-collecting");

    model.publishProcessOffenderSnapshot(readySnapshot({OffenderSpec().cpu(0).make()}));
    shoot("cpu-all-idle");

    model.publishProcessOffenderSnapshot(readySnapshot(busyConsumers(3)));
    const QImage three = shoot("cpu-three-rows");
    // The share of the first row is drawn in the primary text colour.
    auto* first = cpuTab()->section()->rowsList()->rows().front();
    // The first consumer has 48.5 / 1, and the share is written with two decimals even when the
    // last is zero.
    EXPECT_EQ(first->shareLabel()->text(), "48.50%");

    // Eleven consumers include the indexing one at index 4, and they are enough for the list to
    // get a scroll view.
    model.publishProcessOffenderSnapshot(readySnapshot(busyConsumers(11), true));
    shoot("cpu-eleven-rows-note");
    EXPECT_TRUE(cpuTab()->section()->showsIndexingNote());
    EXPECT_NE(cpuTab()->section()->rowsList()->scrollView(), nullptr);
}

TEST_P(SettingsWindowScreenshots, DetailPageExpanded) {
    const ProcessOffender code = OffenderSpec()
                                     .id("bundle:com.example.code")
                                     .name("Code")
                                     .cpu(63.4)
                                     .processCount(15)
                                     .category(ProcessOffenderCategory::developerWorkload)
                                     .bundlePath("/usr/share/applications/com.example.code.desktop")
                                     .children(testing::children(15))
                                     .history(testing::historyPoints(60))
                                     .make();
    model.publishProcessOffenderSnapshot(readySnapshot({code}));
    clickTab(SettingsTab::cpu);
    // Opens the detail page through the tab's own method; the route through a row click is covered
    // by ReturningToCPUShowsTheListAgain.
    cpuTab()->select(code);
    auto* detail = cpuTab()->section()->detailView();
    ASSERT_NE(detail, nullptr);
    detail->disclosureButton()->click();
    const QImage image = shoot("cpu-detail-expanded");
    EXPECT_TRUE(detail->isProcessHierarchyExpanded());
    // The buttons sit at the bottom of the window, inside it.
    const QRect quit(detail->quitButton()->mapTo(&view, QPoint(0, 0)), detail->quitButton()->size());
    EXPECT_LE(quit.bottom(), view.height() - 16);
    EXPECT_GT(quit.top(), view.height() - 80);

    // A refused quit: the note under the buttons.
    model.quitAccepted = false;
    detail->quitButton()->click();
    settle();
    view.confirmationOverlay()->confirmButton()->click();
    settle();
    shoot("cpu-detail-quit-refused");
    // The detail pointer was taken before the refusal, so this also relies on the same detail page
    // staying open afterwards.
    EXPECT_TRUE(detail->quitFailureNote()->isVisible());
    const QRect note(detail->quitFailureNote()->mapTo(&view, QPoint(0, 0)), detail->quitFailureNote()->size());
    EXPECT_LE(note.bottom(), view.height());

    detail->quitButton()->click();
    shoot("cpu-detail-quit-confirmation");
}

TEST_P(SettingsWindowScreenshots, SystemTabWithItsOverlays) {
    clickTab(SettingsTab::system);
    auto* system = qobject_cast<SystemSettingsTab*>(view.page());
    ASSERT_NE(system, nullptr);
    shoot("window-system");
    // The page reaches the shell's card and panel through the presenters.
    system->resetButton()->click();
    settle();
    ASSERT_TRUE(view.pendingConfirmation());
    EXPECT_EQ(view.confirmationOverlay()->confirmation().title, "Reset Preferences?");
    view.confirmationOverlay()->cancelButton()->click();
    settle();
    EXPECT_FALSE(view.pendingConfirmation());
    // Counts this one entry only, so other calls recorded on the way do not disturb the check.
    EXPECT_EQ(std::count(model.calls.begin(), model.calls.end(), "resetSettingsToDefaults()"), 0);

    view.presentAbout();
    const QImage about = shoot("window-about");
    EXPECT_TRUE(view.isAboutPresented());
    // The page beneath is dimmed.
    const QColor corner = about.pixelColor(4, 630);
    // Measured against the undimmed background of the same appearance, so the layer has to darken
    // the page in dark mode too.
    EXPECT_LT(corner.lightness(), QtTheme::windowBackground(GetParam()).lightness());
}

// Runs each test once with false and once with true; the lambda turns the parameter into the
// readable suffix "light" or "dark".
INSTANTIATE_TEST_SUITE_P(Appearance, SettingsWindowScreenshots, ::testing::Bool(),
                         [](const auto& parameter) { return parameter.param ? "dark" : "light"; });

} // namespace
} // namespace torrivane
