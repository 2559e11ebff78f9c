/*
 * Holds the chart's arithmetic apart from its widgets: choosing samples, scaling shares, wording
 * the time span and placing items. Samples pass from selection to normalization to positions,
 * keeping their order throughout. The functions share no mutable state, so equal inputs give equal
 * results.
 */
#include "settings/ProcessLoadChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace torrivane::ProcessLoadChartGeometry {

std::vector<ProcessOffenderHistoryPoint> shownPoints(const std::vector<ProcessOffenderHistoryPoint>& history) {
    if (history.size() <= maximumShownPoints) {
        return history;
    }
    // Takes the tail, so the newest samples must come last: of 50, the first 2 are dropped.
    return {history.end() - std::ptrdiff_t(maximumShownPoints), history.end()};
}

std::vector<NormalizedProcessLoadPoint> normalizedPoints(const std::vector<ProcessOffenderHistoryPoint>& history,
                                                         double axis) {
    const double divisor = std::max(axis, 0.01);
    std::vector<NormalizedProcessLoadPoint> points;
    points.reserve(history.size());
    for (const auto& point : history) {
        // Only the height is clamped. On an axis of 100, a share of 130 is kept as 130 but plotted
        // at 1.
        const double clamped = std::clamp(point.cpuPercent(), 0.0, 100.0);
        points.push_back({point.id(), point.cpuPercent(), std::min(1.0, clamped / divisor)});
    }
    return points;
}

std::string agoLabel(Date from, Date to) {
    const double interval = std::round((to - from).count());
    // NaN dates give no span rather than a wrapped number.
    const double seconds = std::isnan(interval) ? 0 : std::max(interval, 0.0);
    // The test uses the rounded value, so 59.6 seconds becomes 60 and reads "1m ago"; 119 seconds
    // also reads "1m ago".
    if (seconds < 60) {
        return std::to_string(static_cast<long long>(seconds)) + "s ago";
    }
    // The cap keeps even an infinite interval within the range of the integer conversion.
    const double minutes = std::min(std::floor(seconds / 60), 1e15);
    return std::to_string(static_cast<long long>(minutes)) + "m ago";
}

std::string historySpanLabel(const std::vector<ProcessOffenderHistoryPoint>& shown) {
    if (shown.empty()) {
        return "history";
    }
    return agoLabel(shown.front().measuredAt(), shown.back().measuredAt());
}

QRectF plotRect(double width, double height) {
    return {leadingGutter, verticalInset, std::max(width - leadingGutter, 1.0),
            std::max(height - 2 * verticalInset, 1.0)};
}

std::vector<double> gridLineYs(const QRectF& plot) {
    std::vector<double> ys;
    for (int line = 1; line <= 3; ++line) {
        // With a plot top of 10 and a height of 116, the lines fall at 39, 68 and 97.
        ys.push_back(plot.top() + plot.height() * line * 0.25);
    }
    return ys;
}

std::vector<QPointF> seriesPositions(const QRectF& plot, const std::vector<NormalizedProcessLoadPoint>& points) {
    std::vector<QPointF> positions;
    // Counting at least 2 points avoids dividing by zero: a lone point lands on the left edge, and
    // three points at 0, half and full width.
    const double divisor = double(std::max<std::size_t>(points.size(), 2) - 1);
    for (std::size_t index = 0; index < points.size(); ++index) {
        positions.emplace_back(plot.left() + plot.width() * double(index) / divisor,
                               plot.bottom() - plot.height() * points[index].normalizedValue);
    }
    return positions;
}

QPointF topLabelTopLeft(const QRectF& plot) {
    return {8, plot.top() + 1};
}

QPointF bottomLabelBottomLeft(const QRectF& plot) {
    return {8, plot.bottom() - 2};
}

} // namespace torrivane::ProcessLoadChartGeometry
