#pragma once

#include <vector>

#include <QScrollArea>

#include "assistant/ThermalHistory.h"
#include "settings/AppBundleIconView.h"

namespace torrivane {

class AppModel;
class MonitoringLevelStatsSection;
class MonitoringTodaySummary;
class ThermalHistoryChart;

// The Monitoring page: the last hour's chart, the time per level in that hour
// and today's summary, all from the coordinator's history snapshot. The
// snapshot's time is the page's present moment, never the wall clock, so the
// page stands still while no sample is recorded.
class MonitoringSettingsTab : public QScrollArea {
    Q_OBJECT

public:
    explicit MonitoringSettingsTab(AppModel& appModel, ApplicationIconLookup iconLookup = themeApplicationIcon,
                                   QWidget* parent = nullptr);

    // Seconds per level within `window` seconds up to `now`. A sample's span
    // runs to the next sample (to `now` for the last) and counts, whole, only
    // when it is more than 0 and at most the attribution gap.
    static ThermalLevelDurations levelDurations(const std::vector<ThermalHistorySample>& samples, Date now,
                                                double window);

private:
    void showSnapshot(const ThermalMonitoringSnapshot& snapshot);

    ThermalHistoryChart* chart;
    MonitoringLevelStatsSection* levelStats;
    MonitoringTodaySummary* today;
};

} // namespace torrivane
