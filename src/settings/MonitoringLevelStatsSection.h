#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "assistant/ThermalHistory.h"
#include "settings/SettingsSection.h"

namespace torrivane {

// One level's time in the last hour: its colour dot, its word ("Serious
// (throttling)"), the duration and its share of the whole.
class MonitoringLevelStatRow : public QWidget {
    Q_OBJECT

public:
    MonitoringLevelStatRow(ThermalLevel level, double duration, double total, QWidget* parent = nullptr);

    ThermalLevel level() const { return level_; }
    void setValues(double duration, double total);
    QString durationText() const;
    QString shareText() const;

    // "Normal", "Fair", "Serious", "Critical".
    static std::string_view levelWord(ThermalLevel level);
    // Serious and critical are the levels at which the chip throttles.
    static bool showsThrottling(ThermalLevel level);
    // "(42%)": the share as a whole percentage of the user's locale; "(0%)"
    // when nothing was recorded.
    static std::string shareText(double duration, double total);
    static std::string shareText(double duration, double total, std::string_view localeIdentifier);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThermalLevel level_;
    double duration_;
    double total_;
};

// "Last Hour": one row per level, normal to critical, each against the sum of the four.
class MonitoringLevelStatsSection : public SettingsSection {
    Q_OBJECT

public:
    MonitoringLevelStatsSection(const QString& title, const ThermalLevelDurations& durations,
                                QWidget* parent = nullptr);

    void setDurations(const ThermalLevelDurations& durations);

private:
    std::vector<MonitoringLevelStatRow*> rows;
};

} // namespace torrivane
