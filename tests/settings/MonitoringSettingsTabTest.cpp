/*
 * Builds the monitoring page on a fake app model and reads back the texts its child widgets show.
 * A snapshot reaches the page in two ways, and both are tested: it is in the model before the page
 * is built, or it is published while the page is open. Durations are counted back from the
 * snapshot's measuredAt, so the expected texts hold whenever the tests run. Tests that depend on
 * layout first show the page and wait until it is exposed.
 */
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "SettingsTestHost.h"
#include "settings/MonitoringLevelStatsSection.h"
#include "settings/MonitoringSettingsTab.h"
#include "settings/MonitoringTodaySummary.h"
#include "settings/ThermalHistoryCanvas.h"
#include "settings/ThermalHistoryChart.h"
#include "support/FakeAppModel.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;

// Far from the wall clock on purpose: the page must take its present from the snapshot.
const Date snapshotTime = dateFromSecondsSince1970(1'500'000'000);

// The day's durations add up to 8400 s, more than the samples' hour can hold, so the summary is
// separate data and not a sum over the samples.
ThermalMonitoringSnapshot syntheticSnapshot() {
    ThermalMonitoringSnapshot snapshot;
    snapshot.samples = testing::syntheticHour(snapshotTime);
    snapshot.measuredAt = snapshotTime;
    snapshot.todaySummary = ThermalDailySummary(
        "2017-07-14", ThermalLevelDurations(5400, 1800, 780, 420), 2, 1, {{"Xcode", 40}, {"Safari", 12}},
        std::map<std::string, std::string>{{"Xcode", "com.apple.dt.Xcode"}}, snapshotTime);
    return snapshot;
}

// Relies on findChildren returning the rows in the order normal, fair, serious, critical, since
// the expected lists name no level.
std::vector<QString> durationTexts(QWidget& page) {
    std::vector<QString> texts;
    for (auto* row : page.findChildren<MonitoringLevelStatRow*>()) {
        texts.push_back(row->durationText() + " " + row->shareText());
    }
    return texts;
}

TEST(MonitoringSettingsTab, CountsTheHourUpToTheSnapshotsTime) {
    FakeAppModel model;
    model.monitoringSnapshot_ = syntheticSnapshot();
    MonitoringSettingsTab page(model);
    page.resize(460, 560);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.findChild<ThermalHistoryChart*>()->canvas()->height(), ThermalHistoryChart::canvasHeight);
    // 15 min normal, 10 fair + 5 fair at the end, the pause uncounted, 13 serious, 7 critical.
    EXPECT_EQ(durationTexts(page), (std::vector<QString>{"15m (30%)", "15m (30%)", "13m (26%)", "7m (14%)"}));

    // A newer snapshot, 30 min on, moves the present: the first half hour drops
    // out and the last sample's long span to the new present counts nothing.
    ThermalMonitoringSnapshot later = syntheticSnapshot();
    later.measuredAt = snapshotTime + std::chrono::duration<double>(30 * 60);
    model.publishMonitoringSnapshot(later);
    // Only 25 min are still counted, so the unchanged 13 min of serious rises from 26% to 52%.
    EXPECT_EQ(durationTexts(page), (std::vector<QString>{"0s (0%)", "5m (20%)", "13m (52%)", "7m (28%)"}));
}

// The page is never shown here: the texts must be in place once it is built.
TEST(MonitoringSettingsTab, WithoutHistoryShowsCollectingAndZeroRows) {
    FakeAppModel model;
    MonitoringSettingsTab page(model);
    EXPECT_EQ(durationTexts(page), (std::vector<QString>(4, "0s (0%)")));
    auto* summary = page.findChild<MonitoringTodaySummary*>();
    ASSERT_TRUE(summary);
    const auto rows = summary->findChildren<MonitoringSummaryRow*>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3]->values().value, "No clear offender yet");
}

TEST(MonitoringSettingsTab, ANewSnapshotKeepsTheScrollPosition) {
    FakeAppModel model;
    model.monitoringSnapshot_ = syntheticSnapshot();
    MonitoringSettingsTab page(model);
    page.resize(460, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    auto* bar = page.verticalScrollBar();
    // Without a scroll range the bottom would be 0 and the last check would pass whatever the page
    // did.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    ThermalMonitoringSnapshot next = syntheticSnapshot();
    next.measuredAt = snapshotTime + std::chrono::duration<double>(5);
    model.publishMonitoringSnapshot(next);
    // Lets any layout work queued by the new snapshot run first, as that is what could move the
    // bar.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bottom);
}

TEST(MonitoringSettingsTab, Screenshots) {
    for (bool dark : {false, true}) {
        for (bool withHistory : {false, true}) {
            FakeAppModel model;
            if (withHistory) {
                model.monitoringSnapshot_ = syntheticSnapshot();
            }
            testing::SettingsTestHost host(model, dark);
            // The icon lookup answers with an empty icon, so the images don't depend on the
            // applications installed on the machine.
            host.setPage(new MonitoringSettingsTab(model, [](const std::string&) { return QIcon(); }));
            host.root.resize(460, 560);
            host.root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.root));
            QCoreApplication::processEvents();
            testing::saveScreenshot(host.root, std::string("settings-monitoring-") + (withHistory ? "hour" : "empty") +
                                                   "-" + testing::appearanceName(dark));
        }
    }
}

} // namespace
} // namespace torrivane
