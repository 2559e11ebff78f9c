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
        const Date next = index + 1 < kept.size() ? kept[index + 1].measuredAt : now;
        const double span = (next - kept[index].measuredAt).count();
        if (isAttributedSpan(span)) {
            durations.add(span, kept[index].level);
        }
    }
    return durations;
}

MonitoringSettingsTab::MonitoringSettingsTab(AppModel& model, ApplicationIconLookup lookup, QWidget* parent)
    : QScrollArea(parent), appModel(model), iconLookup(std::move(lookup)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content = new QWidget;
    content->setAutoFillBackground(false);
    setWidget(content);
    rebuild(appModel.monitoringSnapshot());
    connect(&appModel, &AppModel::monitoringSnapshotChanged, this,
            [this](const ThermalMonitoringSnapshot& snapshot) { rebuild(snapshot); });
}

void MonitoringSettingsTab::rebuild(const ThermalMonitoringSnapshot& snapshot) {
    delete content->layout();
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    auto* history = new SettingsSection(QStringLiteral("Last 60 Minutes"), "chart.xyaxis.line", 12, content);
    history->addContent(new ThermalHistoryChart(snapshot, history));
    column->addWidget(history);
    column->addWidget(new MonitoringLevelStatsSection(
        QStringLiteral("Last Hour"), levelDurations(snapshot.samples, snapshot.measuredAt, 3600), content));
    column->addWidget(new SettingsDivider(content));
    column->addWidget(new MonitoringTodaySummary(snapshot.todaySummary, iconLookup, content));
    column->addStretch(1);
}

} // namespace torrivane
