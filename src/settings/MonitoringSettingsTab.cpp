#include "settings/MonitoringSettingsTab.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "settings/HistoryWindow.h"
#include "settings/MonitoringLevelStatsSection.h"
#include "settings/MonitoringTodaySummary.h"
#include "settings/SymbolTitle.h"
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
    : QWidget(parent), appModel(model), iconLookup(std::move(lookup)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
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
    // Until the shared section and divider land: the same heading and spacing.
    auto* section = new QWidget(content);
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(12);
    sectionLayout->addWidget(new SymbolTitle(QStringLiteral("Last 60 Minutes"), "chart.xyaxis.line", section));
    sectionLayout->addWidget(new ThermalHistoryChart(snapshot, section));
    column->addWidget(section);
    column->addWidget(new MonitoringLevelStatsSection(
        QStringLiteral("Last Hour"), levelDurations(snapshot.samples, snapshot.measuredAt, 3600), content));
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(new MonitoringTodaySummary(snapshot.todaySummary, iconLookup, content));
    column->addStretch(1);
}

} // namespace torrivane
