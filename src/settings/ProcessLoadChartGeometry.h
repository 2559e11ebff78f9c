#pragma once

#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "platform/Date.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

// A consumer's past share as a height on the chart's axis.
struct NormalizedProcessLoadPoint {
    Date id{};
    double cpuPercent = 0;
    // 0 at the bottom of the plot, 1 at the top.
    double normalizedValue = 0;

    bool operator==(const NormalizedProcessLoadPoint&) const = default;
};

namespace ProcessLoadChartGeometry {

// The chart shows at most the last 48 samples on a fixed 0-100 % scale.
inline constexpr std::size_t maximumShownPoints = 48;
inline constexpr double axisMaximum = 100;
inline constexpr double canvasHeight = 136;
inline constexpr double leadingGutter = 38;
inline constexpr double verticalInset = 10;
inline constexpr double cornerRadius = 8;

// The last 48 points, or all of them when there are fewer.
std::vector<ProcessOffenderHistoryPoint> shownPoints(const std::vector<ProcessOffenderHistoryPoint>& history);

// One normalized point per history point, in order: the share clamped to
// 0...100 over the axis maximum (at least 0.01), at most 1.
std::vector<NormalizedProcessLoadPoint> normalizedPoints(const std::vector<ProcessOffenderHistoryPoint>& history,
                                                         double axis);

// The time from `from` to `to` rounded to whole seconds (halves away from
// zero, negative as 0): "12s ago" below a minute, then whole minutes ("90m ago").
std::string agoLabel(Date from, Date to);

// The footer's left text: "history" without points, else the span of the shown points.
std::string historySpanLabel(const std::vector<ProcessOffenderHistoryPoint>& shown);

// The plot inside a canvas of this size: 38 in from the left, 10 from the
// top and the bottom, at least 1 x 1.
QRectF plotRect(double width, double height);
// The three dashed grid lines at a quarter, half and three quarters of the plot.
std::vector<double> gridLineYs(const QRectF& plot);
// Each point spread evenly over the plot by its index; the height follows its value.
std::vector<QPointF> seriesPositions(const QRectF& plot, const std::vector<NormalizedProcessLoadPoint>& points);
// Where the axis labels sit: the top one's top-leading corner and the bottom
// one's bottom-leading corner.
QPointF topLabelTopLeft(const QRectF& plot);
QPointF bottomLabelBottomLeft(const QRectF& plot);

} // namespace ProcessLoadChartGeometry

} // namespace torrivane
