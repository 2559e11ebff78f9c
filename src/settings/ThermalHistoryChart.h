#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "assistant/ThermalHistory.h"

namespace torrivane {

class ThermalHistoryCanvas;

// One entry of the chart's legend.
struct MonitoringLegendItem {
    QColor color;
    QString label;
};

// "CPU" in the accent, then "Temp" in cyan, each after a short capsule.
class MonitoringChartLegend : public QWidget {
    Q_OBJECT

public:
    using ItemsForAppearance = std::function<std::vector<MonitoringLegendItem>(bool dark)>;

    explicit MonitoringChartLegend(QWidget* parent = nullptr);
    // A legend of other entries (the CPU chart shows only "CPU").
    explicit MonitoringChartLegend(ItemsForAppearance items, QWidget* parent = nullptr);

    static std::vector<MonitoringLegendItem> items(bool dark);
    static QFont font();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ItemsForAppearance items_;
};

// The history card: the last level and temperature, the canvas with its
// empty-state text, and the time axis with the legend.
class ThermalHistoryChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int canvasHeight = 168;
    static constexpr int padding = 12;

    explicit ThermalHistoryChart(const ThermalMonitoringSnapshot& snapshot, QWidget* parent = nullptr);

    // The last recorded sample's level word, or "Collecting" without samples.
    static QString levelText(const ThermalMonitoringSnapshot& snapshot);
    // The last sample's temperature text, or "--".
    static QString temperatureText(const ThermalMonitoringSnapshot& snapshot);
    static const QString emptyText;

    // Shows a newer snapshot in place.
    void setSnapshot(const ThermalMonitoringSnapshot& snapshot);
    ThermalHistoryCanvas* canvas() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Header;
    class Plot;
    Header* header;
    Plot* plot;
};

} // namespace torrivane
