/*
 * Builds a scrolling page from one ThermalMonitoringSnapshot and keeps it current. The constructor
 * reads the model's present snapshot to create a chart, a per-level section and a day summary,
 * then connects to monitoringSnapshotChanged, so later snapshots reach the same three views
 * through showSnapshot. Both paths use levelDurations to turn samples into time per level.
 */
#include "settings/MonitoringSettingsTab.h"

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "settings/HistoryWindow.h"
#include "settings/MonitoringLevelStatsSection.h"
#include "settings/MonitoringTodaySummary.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsSection.h"
#include "settings/ThermalHistoryChart.h"

namespace torrivane {

ThermalLevelDurations MonitoringSettingsTab::levelDurations(const std::vector<ThermalHistorySample>& samples, Date now,
                                                            double window) {
    const std::vector<ThermalHistorySample> kept = samplesInWindow(samples, now, window);
    ThermalLevelDurations durations;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        // Samples at 0, 60 and 90 with now at 100 give spans of 60, 30 and 10, each tested and
        // credited to the level of the sample that begins it. This relies on ascending times.
        const Date next = index + 1 < kept.size() ? kept[index + 1].measuredAt : now;
        const double span = (next - kept[index].measuredAt).count();
        if (isAttributedSpan(span)) {
            durations.add(span, kept[index].level);
        }
    }
    return durations;
}

MonitoringSettingsTab::MonitoringSettingsTab(AppModel& model, ApplicationIconLookup lookup, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off the page scrolls
    // only up and down.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);

    const ThermalMonitoringSnapshot& snapshot = model.monitoringSnapshot();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    auto* history = new SettingsSection(QStringLiteral("Last 60 Minutes"), "chart.xyaxis.line", 12, content);
    chart = new ThermalHistoryChart(snapshot, history);
    history->addContent(chart);
    column->addWidget(history);
    levelStats = new MonitoringLevelStatsSection(QStringLiteral("Last Hour"),
                                                 levelDurations(snapshot.samples, snapshot.measuredAt, 3600), content);
    column->addWidget(levelStats);
    column->addWidget(new SettingsDivider(content));
    today = new MonitoringTodaySummary(snapshot.todaySummary, std::move(lookup), content);
    column->addWidget(today);
    // The stretch takes any spare height, which keeps the sections together at the top.
    column->addStretch(1);
    // The content was created without a parent; the scroll area takes ownership of it here.
    setWidget(content);

    connect(&model, &AppModel::monitoringSnapshotChanged, this, &MonitoringSettingsTab::showSnapshot);
}

// A new snapshot changes what the views show, never the views themselves, so
// the page keeps its scroll position.
void MonitoringSettingsTab::showSnapshot(const ThermalMonitoringSnapshot& snapshot) {
    chart->setSnapshot(snapshot);
    levelStats->setDurations(levelDurations(snapshot.samples, snapshot.measuredAt, 3600));
    today->setSummary(snapshot.todaySummary);
}

} // namespace torrivane
