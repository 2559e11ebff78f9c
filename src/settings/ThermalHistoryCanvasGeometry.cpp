/*
 * Maps thermal samples to plot coordinates without drawing anything. Time runs from the start of
 * the window at the left edge to the given time at the right, and readings become shares from 0 to
 * 1 of the plot's height. Bands and line points use the same x(), so they line up. The samples are
 * expected in ascending order of time.
 */
#include "settings/ThermalHistoryCanvasGeometry.h"

#include <algorithm>
#include <cmath>

#include "base/Numeric.h"
#include "settings/HistoryWindow.h"

namespace torrivane {

namespace {

double secondsBetween(Date from, Date to) {
    return (to - from).count();
}

// A sample without a reading adds no point, so a polyline through the result joins its neighbours
// directly. Widget y grows downwards, hence the subtraction from the bottom: with bottom 110 and
// height 100, a share of 0.25 lands at 85.
template <typename Value, typename Share>
std::vector<QPointF> linePoints(const std::vector<ThermalHistorySample>& samples, Date now, const QRectF& plot,
                                Value value, Share share) {
    std::vector<QPointF> points;
    for (const auto& sample : samples) {
        if (const std::optional<double> reading = value(sample)) {
            points.emplace_back(ThermalHistoryCanvasGeometry::x(sample.measuredAt, now, plot),
                                plot.bottom() - plot.height() * share(*reading));
        }
    }
    return points;
}

} // namespace

// The inset is taken on the left but not on the right, and at both top and bottom. The minimum of
// 1 keeps the plot from getting an empty or negative size on a tiny canvas.
QRectF ThermalHistoryCanvasGeometry::plotRect(QSizeF canvas) {
    return QRectF(leftInset, verticalInset, std::max(canvas.width() - leftInset, 1.0),
                  std::max(canvas.height() - 2 * verticalInset, 1.0));
}

double ThermalHistoryCanvasGeometry::x(Date date, Date now, const QRectF& plot) {
    const Date start = now - std::chrono::duration<double>(window);
    // Dates outside the window land on the nearest edge. In a window of one hour, a date 15
    // minutes before now falls at 0.75 of the width.
    const double fraction = clampedDouble(secondsBetween(start, date) / window, 0, 1);
    return plot.left() + plot.width() * fraction;
}

// A sample's level holds until the next sample, and the last one's until now.
std::vector<ThermalHistoryCanvasGeometry::Band>
ThermalHistoryCanvasGeometry::bands(const std::vector<ThermalHistorySample>& samples, Date now, const QRectF& plot) {
    const Date start = now - std::chrono::duration<double>(window);
    std::vector<Band> result;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const Date measuredAt = samples[index].measuredAt;
        const Date next = index + 1 < samples.size() ? samples[index + 1].measuredAt : now;
        // The check sees the whole span between two samples, before the window shortens it, so a
        // long gap is judged by its real length.
        if (!isAttributedSpan(secondsBetween(measuredAt, next))) {
            continue;
        }
        const Date from = std::max(measuredAt, start);
        const Date to = std::min(next, now);
        // Skips spans that are empty or reversed once cut to the window.
        if (!(to > from)) {
            continue;
        }
        const double left = x(from, now, plot);
        // Very short spans are widened to one pixel to stay visible, and may then overlap the next
        // band slightly.
        const double width = std::max(x(to, now, plot) - left, 1.0);
        result.push_back(Band{QRectF(left, plot.top(), width, plot.height()), samples[index].level});
    }
    return result;
}

std::vector<double> ThermalHistoryCanvasGeometry::gridLineYs(const QRectF& plot) {
    return {plot.top() + plot.height() * 0.25, plot.top() + plot.height() * 0.5, plot.top() + plot.height() * 0.75};
}

QVector<qreal> ThermalHistoryCanvasGeometry::gridDashPattern(double penWidth) {
    const double units = 4 / std::max(penWidth, 1.0);
    return {units, units};
}

double ThermalHistoryCanvasGeometry::temperatureShare(double celsius) {
    // The negated comparison also catches NaN, which would pass a plain less-than test. On a scale
    // from 45 to 115, 80 degrees gives 35 / 70, or 0.5, and anything hotter than 115 gives 1.
    if (!(celsius >= temperatureFloor)) {
        return 0;
    }
    return clampedDouble(
        (std::min(celsius, temperatureCeiling) - temperatureFloor) / (temperatureCeiling - temperatureFloor), 0, 1);
}

// Readings above 100 percent stay at the top of the plot: 250 gives 1, as 100 does.
double ThermalHistoryCanvasGeometry::cpuShare(double percent) {
    return clampedDouble(percent / 100, 0, 1);
}

std::vector<QPointF> ThermalHistoryCanvasGeometry::temperaturePoints(const std::vector<ThermalHistorySample>& samples,
                                                                     Date now, const QRectF& plot) {
    return linePoints(
        samples, now, plot, [](const ThermalHistorySample& sample) { return sample.temperatureCelsius; },
        temperatureShare);
}

std::vector<QPointF> ThermalHistoryCanvasGeometry::cpuPoints(const std::vector<ThermalHistorySample>& samples, Date now,
                                                             const QRectF& plot) {
    return linePoints(
        samples, now, plot, [](const ThermalHistorySample& sample) { return sample.globalCPUPercent; }, cpuShare);
}

} // namespace torrivane
