/*
 * Drives the CPU settings tab and its widgets through a fake model and a hand-moved clock.
 * Snapshots published on the model and clicks or select() calls go in; the tests then read the
 * widgets, the calls the model recorded and the times at which samples were asked for. Scheduled
 * work moves on when a test advances the scheduler, so sampling and fades can be stopped halfway.
 * A page that is being closed may be waiting for deferred deletion, which is why clicks flush
 * those events before anything is read.
 */
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "ProcessOffenderFixtures.h"
#include "SettingsTestHost.h"
#include "settings/CPUSettingsTab.h"
#include "settings/CapsuleButton.h"
#include "settings/CompactButton.h"
#include "settings/HiddenScrollerScrollView.h"
#include "settings/ProcessCountBadge.h"
#include "settings/ProcessLoadChart.h"
#include "settings/ProcessLoadSection.h"
#include "settings/ProcessOffenderDetailView.h"
#include "settings/ProcessOffenderNameLine.h"
#include "settings/ProcessOffenderRow.h"
#include "settings/ProcessOffenderRowsList.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::ManualScheduler;
using testing::OffenderSpec;
using testing::readySnapshot;
using testing::SettingsTestHost;

// Qt does not deliver deleteLater() requests from processEvents() when no event loop is running,
// so they are sent here by hand.
void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A coordinator whose pinned sample takes a while, as a real one does; it
// notes when each was asked for.
class TimedRefreshModel : public FakeAppModel {
public:
    // Terms start out accepted because the tab asks for no pinned sample before that; the test for
    // acceptance switches it off itself.
    explicit TimedRefreshModel(ManualScheduler& clock) : scheduler(clock) { legalTermsAccepted_ = true; }

    ManualScheduler& scheduler;
    std::chrono::duration<double> refreshDuration{1.0};
    std::vector<double> askedAt; // seconds since the test's start
    // Initialised from the scheduler reference, so it has to stay declared after it.
    Date start = scheduler.now();

    QCoro::Task<> refreshProcessOffenders(std::optional<std::string> pinnedOffenderID) override {
        // Noted before the sleep, so the list holds the times of the requests and not of their
        // ends.
        askedAt.push_back((scheduler.now() - start).count());
        calls.push_back("refreshProcessOffenders(" + pinnedOffenderID.value_or("") + ")");
        // Leaves the caller suspended until the test has moved the clock on by refreshDuration. A
        // test that ends earlier has to advance the clock further to let the task finish.
        co_await scheduler.sleep(std::chrono::duration_cast<Scheduler::Duration>(refreshDuration));
    }
};

TEST(ProcessCountBadge, CountsTheProcessesBesidesTheFirst) {
    const struct {
        int processCount;
        std::optional<int> badge;
    } cases[] = {{0, std::nullopt}, {1, std::nullopt}, {2, 1}, {3, 2}, {40, 39}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(ProcessCountBadge::countFor(testCase.processCount), testCase.badge) << testCase.processCount;
    }
    // The constructor takes the number to show, not the process count: 2 reads +2 here, as does
    // the name line below for a consumer with 3 processes.
    ProcessCountBadge badge(2);
    EXPECT_EQ(badge.text(), "+2");
    EXPECT_EQ(badge.sizeHint().height(), 15);
    // The width has just a lower bound, since the width of the text depends on the font.
    EXPECT_GE(badge.sizeHint().width(), 20);

    ProcessOffenderNameLine line;
    line.setOffender(OffenderSpec().processCount(3).make());
    EXPECT_FALSE(line.badge()->isHidden());
    EXPECT_EQ(line.badge()->text(), "+2");
    line.setOffender(OffenderSpec().processCount(1).make());
    EXPECT_TRUE(line.badge()->isHidden());
}

// Seven cases have no path and read the fallback text of their category. The last has both a
// category and a path, which shows that the path wins.
TEST(ProcessOffenderDetailView, SubtitleIsTheBundlePathElseTheCategoryText) {
    const struct {
        ProcessOffenderCategory category;
        std::optional<std::string> path;
        const char* expected;
    } cases[] = {
        {ProcessOffenderCategory::userApplication, std::nullopt, "Top CPU offender"},
        {ProcessOffenderCategory::browserWorkload, std::nullopt, "Likely browser tab/app workload"},
        {ProcessOffenderCategory::developerWorkload, std::nullopt, "Developer workload"},
        {ProcessOffenderCategory::indexingOrSetup, std::nullopt, "Background indexing/setup"},
        {ProcessOffenderCategory::backgroundSystem, std::nullopt, "Background system process"},
        {ProcessOffenderCategory::system, std::nullopt, "System process"},
        {ProcessOffenderCategory::unknown, std::nullopt, "Process load"},
        {ProcessOffenderCategory::system, "/usr/share/applications/org.example.Notes.desktop",
         "/usr/share/applications/org.example.Notes.desktop"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ProcessOffenderDetailView::subtitle(
                      OffenderSpec().category(testCase.category).bundlePath(testCase.path).make()),
                  testCase.expected);
    }
}

TEST(ProcessOffenderDetailView, ChildSymbolFollowsTheSystemFlag) {
    EXPECT_EQ(ProcessOffenderDetailView::childSymbol(ProcessOffenderChild(1, 0, "launchd", 1, true, std::nullopt)),
              "gearshape");
    EXPECT_EQ(ProcessOffenderDetailView::childSymbol(ProcessOffenderChild(2, 1, "node", 1, false, std::nullopt)),
              "terminal");
}

TEST(ProcessOffenderDetailView, LongPathIsCutInTheMiddle) {
    SettingsPresenters presenters;
    const std::string path =
        "/home/someone/.local/share/applications/a-very-long-folder-name/org.example.Notes.desktop";
    ProcessOffenderDetailView view(OffenderSpec().bundlePath(path).make(), {}, presenters, nullptr);
    view.resize(400, 500);
    view.show();
    // The label has to be laid out at its real width first, so the view is sized and shown before
    // this. lines() is then asked for the text at that same width, where the path is too long to
    // fit.
    const QString shown = view.subtitleLabel()->lines(view.subtitleLabel()->width()).front();
    EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".desktop")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
}

// Shared set-up for the tab tests. Member order matters: the model holds a reference to the
// scheduler, and the host and the tab are given the model, so each must be built after what it
// uses and destroyed before it.
class CPUSettingsTabTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    TimedRefreshModel model{scheduler};
    SettingsTestHost host{model};
    CPUSettingsTab* tab = host.setPage(new CPUSettingsTab(model, scheduler, host.presenters(), nullptr));

    void TearDown() override {
        // The page goes first, then the samples in flight finish, so no task is left suspended.
        delete tab;
        tab = nullptr;
        // Five seconds is longer than a sample of 1 s and the pause of 2 s together.
        scheduler.advance(seconds(5));
        flushDeferredDeletes();
    }

    // Goes through the tab, so neither this nor detail() may be called once a test has deleted it.
    ProcessLoadSection& section() { return *tab->section(); }
    // Asked for anew on each use, because the page is null while the list is shown.
    ProcessOffenderDetailView* detail() { return section().detailView(); }

    void click(QAbstractButton* button) {
        // A null button ends this helper but not the test that called it; callers that go on to
        // use the result need their own check.
        ASSERT_NE(button, nullptr);
        button->click();
        // Queued events run first, as they may request deletions; the flush then removes those
        // widgets, so a closed page or card already reads as gone when click() returns.
        QCoreApplication::processEvents();
        flushDeferredDeletes();
    }
};

TEST_F(CPUSettingsTabTest, SectionShowsEachStateOfTheSnapshot) {
    // Nothing has been published yet, so this is the text for the model's starting snapshot.
    EXPECT_EQ(section().emptyStateText(), "CPU data unavailable");

    ProcessOffenderSnapshot collecting;
    collecting.state = ProcessOffenderSnapshotState::collecting;
    model.publishProcessOffenderSnapshot(collecting);
    EXPECT_EQ(section().emptyStateText(), "Collecting CPU data...");

    // Idle consumers are not listed, and then the indexing note is not shown either.
    model.publishProcessOffenderSnapshot(
        readySnapshot({OffenderSpec().id("a").cpu(0).make(), OffenderSpec().id("b").cpu(0).make()}, true));
    EXPECT_EQ(section().emptyStateText(), "No meaningful CPU usage right now");
    EXPECT_FALSE(section().showsIndexingNote());

    // The consumer at 0 % sits between the two busy ones: it is left out and the others keep their
    // order, giving two rows for three consumers.
    model.publishProcessOffenderSnapshot(
        readySnapshot({OffenderSpec().id("a").cpu(30).make(), OffenderSpec().id("idle").cpu(0).make(),
                       OffenderSpec().id("b").cpu(2).make()},
                      true));
    EXPECT_EQ(section().emptyStateText(), std::nullopt);
    ASSERT_NE(section().rowsList(), nullptr);
    ASSERT_EQ(section().rowsList()->rows().size(), 2u);
    EXPECT_EQ(section().rowsList()->rows()[0]->offender()->id(), "a");
    EXPECT_EQ(section().rowsList()->rows()[1]->offender()->id(), "b");
    EXPECT_EQ(section().rowsList()->rows()[0]->shareLabel()->text(), "30.00%");
    EXPECT_TRUE(section().showsIndexingNote());
}

TEST_F(CPUSettingsTabTest, ElevenRowsScrollInAFixedAreaTenDoNot) {
    host.root.show();
    std::vector<ProcessOffender> offenders;
    for (int index = 0; index < 11; ++index) {
        // The loads run from 20 down to 10, so no consumer is dropped for being idle and the row
        // count equals the number published.
        offenders.push_back(OffenderSpec().id("p" + std::to_string(index)).cpu(20.0 - index).make());
    }
    // Leaves out the last consumer, which gives exactly ten rows, the largest list shown here
    // without a scroll area.
    model.publishProcessOffenderSnapshot(readySnapshot({offenders.begin(), offenders.end() - 1}));
    ASSERT_NE(section().rowsList(), nullptr);
    EXPECT_EQ(section().rowsList()->scrollView(), nullptr);

    model.publishProcessOffenderSnapshot(readySnapshot(offenders));
    auto* scroll = section().rowsList()->scrollView();
    // Stops the test here, since the pointer is used in the lines that follow.
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->height(), 316);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(section().rowsList()->rows().size(), 11u);
    EXPECT_EQ(section().rowsList()->rows().front()->height(), 28);
    // The wheel scrolls the rows inside their area, scrollers or not.
    QCoreApplication::processEvents();
    // An angle delta of -120 is one notch of an ordinary wheel and scrolls down. The pixel delta
    // stays empty, as it does for such a wheel, and the event goes to the viewport because that is
    // where a scroll area receives it.
    QWheelEvent wheel(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(CPUSettingsTabTest, ShowingTheTabAsksForAFreshSample) {
    host.root.show();
    // Searched for rather than compared with the whole list, so other recorded calls do not
    // matter.
    EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "refreshProcessOffendersNow()"), model.calls.end());
}

TEST_F(CPUSettingsTabTest, ChoosingARowOpensItsPageAndBackReturnsToTheList) {
    host.root.show();
    model.publishProcessOffenderSnapshot(readySnapshot({OffenderSpec().id("a").name("Notes").cpu(30).make()}));
    click(section().rowsList()->rows()[0]);
    EXPECT_EQ(tab->selectedOffenderID(), "a");
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->nameLabel()->text(), "Notes");
    // The list page is hidden behind the detail page, not destroyed.
    EXPECT_TRUE(tab->listPage()->isHidden());

    click(detail()->backButton());
    EXPECT_EQ(tab->selectedOffenderID(), std::nullopt);
    // Both the ID and the kept copy must be cleared; a copy left behind could stand in for a
    // consumer that is no longer chosen.
    EXPECT_EQ(tab->retainedSelectedOffender(), std::nullopt);
    EXPECT_EQ(detail(), nullptr);
    EXPECT_NE(section().rowsList(), nullptr);
}

TEST_F(CPUSettingsTabTest, OpenConsumerAtZeroIsStillShownLive) {
    const ProcessOffender busy = OffenderSpec().id("a").cpu(30).make();
    model.publishProcessOffenderSnapshot(readySnapshot({busy}));
    tab->select(busy);
    // A load of 0 would take the consumer off the list, but it must not count as having quit. The
    // process count of 2 marks the new copy, so the page is seen to take it over.
    model.publishProcessOffenderSnapshot(readySnapshot({OffenderSpec().id("a").cpu(0).processCount(2).make()}));
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->offender().processCount(), 2);
    EXPECT_EQ(tab->retainedSelectedOffender()->cpuPercent(), 0);
}

TEST_F(CPUSettingsTabTest, AConsumerThatQuitsStaysFrozenAndGoesLiveWhenItReturns) {
    const ProcessOffender first = OffenderSpec().id("a").cpu(30).history(testing::historyPoints(3)).make();
    model.publishProcessOffenderSnapshot(readySnapshot({first}));
    tab->select(first);
    // Kept to compare addresses later: a page that was rebuilt would show the same texts but lose
    // its expanded state.
    ProcessOffenderDetailView* page = detail();
    page->setProcessHierarchyExpanded(true);

    // Gone from the snapshot (also while not sampling): the last copy stays.
    model.publishProcessOffenderSnapshot(readySnapshot({OffenderSpec().id("other").cpu(50).make()}));
    model.publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
    EXPECT_EQ(detail(), page);
    EXPECT_EQ(detail()->offender(), first);
    EXPECT_EQ(detail()->chart()->currentShareLabel()->text(), "30.00%");

    // Differs from the first copy in load and in history, so equality below cannot hold with the
    // frozen copy.
    const ProcessOffender back = OffenderSpec().id("a").cpu(4).history(testing::historyPoints(4)).make();
    model.publishProcessOffenderSnapshot(readySnapshot({back}));
    // Updated in place: the same page, still expanded.
    EXPECT_EQ(detail(), page);
    EXPECT_TRUE(detail()->isProcessHierarchyExpanded());
    EXPECT_EQ(detail()->offender(), back);
    EXPECT_EQ(tab->retainedSelectedOffender(), back);
    EXPECT_EQ(detail()->chart()->currentShareLabel()->text(), "4.00%");
}

TEST_F(CPUSettingsTabTest, PinnedSampleAtOnceThenTwoSecondsAfterEachFinished) {
    const ProcessOffender target = OffenderSpec().id("a").cpu(30).make();
    model.publishProcessOffenderSnapshot(readySnapshot({target}));
    tab->select(target);
    // Asked at 0 and done at 1, asked at 3 and done at 4, asked at 6. At 6.5 the third sample is
    // still running, so going back happens in the middle of one.
    scheduler.advance(seconds(6.5));
    // Each sample takes 1 s; the next is asked for 2 s after it finished.
    EXPECT_EQ(model.askedAt, (std::vector<double>{0, 3, 6}));
    EXPECT_EQ(model.calls.back(), "refreshProcessOffenders(a)");

    click(detail()->backButton());
    // The third sample ends at 7 and would be followed by another at 9 if the loop were still
    // alive.
    scheduler.advance(seconds(20));
    EXPECT_EQ(model.askedAt.size(), 3u);
    // No sleeper is left either, so the loop has ended and is not just skipping its requests.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(CPUSettingsTabTest, PinnedSamplesStopWhenThePageGoesAway) {
    const ProcessOffender target = OffenderSpec().id("a").cpu(30).make();
    // No snapshot is published here: select() is given the consumer itself and opens from that
    // copy.
    tab->select(target);
    // The second sample was asked for at 3 and ends at 4, so the tab is deleted while its task is
    // suspended. Resuming it later must not start another round.
    scheduler.advance(seconds(3.5));
    ASSERT_EQ(model.askedAt.size(), 2u);
    delete tab;
    // Keeps TearDown from deleting the page a second time.
    tab = nullptr;
    scheduler.advance(seconds(20));
    EXPECT_EQ(model.askedAt.size(), 2u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(CPUSettingsTabTest, NoPinnedSampleWhilePausedHiddenOrBeforeAcceptance) {
    const ProcessOffender target = OffenderSpec().id("a").cpu(30).make();
    model.publishProcessOffenderSnapshot(readySnapshot({target}));
    model.publishIsPaused(true);
    tab->select(target);
    // The rounds at 0, 2, 4, 6 and 8 pass without a request; the next is due at 10.
    scheduler.advance(seconds(9));
    EXPECT_TRUE(model.askedAt.empty());
    // The page stays, and the 2-s rhythm goes on.
    EXPECT_NE(detail(), nullptr);
    // One sleeper means that a single loop is waiting, neither stopped nor doubled.
    EXPECT_EQ(scheduler.pendingCount(), 1u);

    model.publishIsPaused(false);
    // Changed on the model without a publish call, so the loop has to read the setting afresh in
    // each round.
    model.settings_.showProcessOffenders = false;
    // Moves the clock from 9 to 11, past the round at 10.
    scheduler.advance(seconds(2));
    EXPECT_TRUE(model.askedAt.empty());

    model.settings_.showProcessOffenders = true;
    model.legalTermsAccepted_ = false;
    // From 11 to 13, past the round at 12, now with the terms as the one obstacle.
    scheduler.advance(seconds(2));
    EXPECT_TRUE(model.askedAt.empty());

    model.legalTermsAccepted_ = true;
    // From 13 to 15. The round at 14 finds nothing in its way and sends the first request, which
    // shows that the blocked rounds kept their 2 s spacing.
    scheduler.advance(seconds(2));
    EXPECT_EQ(model.askedAt, (std::vector<double>{14}));
}

// Runs each confirmation test twice, with the parameter true for force quit and false for quit.
// The set-up opens the page of one consumer, and the helpers pick the button and the expected
// request to match the parameter, so the tests themselves need not tell the two apart except in
// their wording.
class DetailConfirmationTest : public CPUSettingsTabTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        host.root.show();
        model.publishProcessOffenderSnapshot(readySnapshot({notes}));
        tab->select(notes);
        // A fatal failure in SetUp makes the test body be skipped, so the tests can use detail()
        // without checking it first.
        ASSERT_NE(detail(), nullptr);
    }

    bool force() const { return GetParam(); }
    CompactButton* button() { return force() ? detail()->forceQuitButton() : detail()->quitButton(); }
    // Must match the text the fake model records, for example quit(bundle:org.example.notes).
    std::string request() const { return std::string(force() ? "forceQuit(" : "quit(") + notes.id() + ")"; }
    // Counts exact matches, so a quit recorded in place of a force quit is not counted.
    std::size_t requests() const { return std::size_t(std::count(model.calls.begin(), model.calls.end(), request())); }

    const ProcessOffender notes = OffenderSpec().id("bundle:org.example.notes").name("Notes").cpu(40).make();
};

TEST_P(DetailConfirmationTest, CardNamesTheAppAndIsDestructive) {
    click(button());
    // The card appears as a result of the click; without this check the next line would follow a
    // null pointer.
    ASSERT_TRUE(host.confirmationOverlay);
    const auto& card = host.confirmationOverlay->confirmation();
    EXPECT_EQ(card.title, force() ? "Force Quit Notes App?" : "Quit Notes App?");
    EXPECT_EQ(card.confirmTitle, force() ? "Force Quit App" : "Quit App");
    EXPECT_EQ(card.cancelTitle, "Cancel");
    EXPECT_EQ(card.role, SettingsConfirmation::Role::destructive);
}

TEST_P(DetailConfirmationTest, ConfirmSendsOneRequestAndGoesBack) {
    click(button());
    // A newer copy arriving while the card is open changes nothing of the request.
    model.publishProcessOffenderSnapshot(readySnapshot({OffenderSpec().id(notes.id()).name("Notes 2").cpu(9).make()}));
    click(host.confirmationOverlay->confirmButton());
    // Exactly one: neither the update nor the closing of the card may send it again.
    EXPECT_EQ(requests(), 1u);
    EXPECT_FALSE(host.confirmationOverlay);
    EXPECT_EQ(tab->selectedOffenderID(), std::nullopt);
    EXPECT_EQ(detail(), nullptr);
}

TEST_P(DetailConfirmationTest, RefusedQuitStaysWithTheConsumerAndSaysSo) {
    // Set before confirming, because the model's answer decides whether the page closes or stays.
    model.quitAccepted = false;
    click(button());
    click(host.confirmationOverlay->confirmButton());
    EXPECT_EQ(requests(), 1u);
    // The request was sent as usual; the refusal alone keeps the selection, where an accepted quit
    // clears it.
    EXPECT_EQ(tab->selectedOffenderID(), notes.id());
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->offender().id(), notes.id());
    EXPECT_FALSE(detail()->quitFailureNote()->isHidden());
    EXPECT_EQ(detail()->quitFailureNote()->text(), "Notes did not quit.");
    EXPECT_EQ(detail()->quitFailureNote()->maximumLines(), 1);
    // The note sits under the buttons.
    EXPECT_GT(detail()->quitFailureNote()->y(), detail()->quitButton()->parentWidget()->y());
}

TEST_P(DetailConfirmationTest, CancelSendsNothingAndStays) {
    click(button());
    click(host.confirmationOverlay->cancelButton());
    EXPECT_EQ(requests(), 0u);
    // The card closes on cancel as it does on confirm; what differs is that the page stays.
    EXPECT_FALSE(host.confirmationOverlay);
    EXPECT_EQ(tab->selectedOffenderID(), notes.id());
    EXPECT_NE(detail(), nullptr);
}

// The lambda replaces the numbered suffixes with words. Test names allow letters, digits and
// underscores, and the two must differ.
INSTANTIATE_TEST_SUITE_P(QuitAndForceQuit, DetailConfirmationTest, ::testing::Bool(),
                         [](const auto& parameter) { return parameter.param ? "forceQuit" : "quit"; });

TEST_F(CPUSettingsTabTest, SystemOwnedLoadHasANoteAndNoButtons) {
    host.root.show();
    // The category is that of an ordinary application on purpose: the note and the missing buttons
    // follow canTerminate, not the category.
    const ProcessOffender kernel = OffenderSpec()
                                       .id("system")
                                       .name("System")
                                       .category(ProcessOffenderCategory::userApplication)
                                       .canTerminate(false)
                                       .make();
    tab->select(kernel);
    ASSERT_NE(detail(), nullptr);
    // isHidden() tells of the widget's own flag alone. The buttons may instead be out of sight
    // because a parent is hidden, which isVisibleTo() takes into account.
    EXPECT_TRUE(detail()->quitButton()->isHidden() || !detail()->quitButton()->isVisibleTo(detail()));
    EXPECT_TRUE(detail()->diagnosisNote()->isVisibleTo(detail()));
    EXPECT_EQ(detail()->diagnosisNote()->text(), "System-owned load is shown for diagnosis only.");
}

TEST_F(CPUSettingsTabTest, DisclosureTogglesTheChildrenAndItsChevron) {
    host.root.show();
    const ProcessOffender many = OffenderSpec().id("a").processCount(15).children(testing::children(15)).make();
    tab->select(many);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->disclosureChevron()->symbolName(), "chevron.right");
    EXPECT_FALSE(detail()->childList()->isVisibleTo(detail()));
    click(detail()->disclosureButton());
    EXPECT_TRUE(detail()->isProcessHierarchyExpanded());
    EXPECT_EQ(detail()->disclosureChevron()->symbolName(), "chevron.down");
    EXPECT_TRUE(detail()->childList()->isVisibleTo(detail()));
    // A row for each of the 15 children, so the list is not cut short.
    EXPECT_EQ(detail()->childRowCount(), 15u);
    // The children fade in within the quick motion.
    scheduler.advance(seconds(0.08));
    EXPECT_GT(detail()->childListOpacity(), 0.0);
    EXPECT_LT(detail()->childListOpacity(), 1.0);
    scheduler.advance(seconds(0.1));
    EXPECT_EQ(detail()->childListOpacity(), 1.0);
    // The opacity effect is taken off once the fade is over and is not left on at full opacity.
    EXPECT_EQ(detail()->childList()->graphicsEffect(), nullptr);

    click(detail()->disclosureButton());
    EXPECT_FALSE(detail()->isProcessHierarchyExpanded());
    EXPECT_EQ(detail()->disclosureChevron()->symbolName(), "chevron.right");
    // The flag and the chevron turn at once, but the list is checked after 0.2 s, when the closing
    // motion has had time to end.
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(detail()->childList()->isVisibleTo(detail()));
}

TEST_F(CPUSettingsTabTest, OnlyTheFirst250PointsOfTheHeaderGoBack) {
    host.root.show();
    tab->select(OffenderSpec().make());
    ASSERT_NE(detail(), nullptr);
    // The button has a fixed width and does not fill the header, so a click further right does not
    // leave the page.
    EXPECT_EQ(detail()->backButton()->width(), 250);
    EXPECT_EQ(detail()->backButton()->toolTip(), "Back to CPU");
}

} // namespace
} // namespace torrivane
