#pragma once

#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

#include "assistant/ThermalHistory.h"

namespace torrivane {

// Where the history chart puts things, as pure functions of the canvas size,
// the samples and the present moment.
struct ThermalHistoryCanvasGeometry {
    // The chart shows one hour up to its present moment.
    static constexpr double window = 3600;
    static constexpr double leftInset = 46;
    static constexpr double verticalInset = 10;
    static constexpr double temperatureFloor = 45;
    static constexpr double temperatureCeiling = 115;

    struct Band {
        QRectF rect;
        ThermalLevel level = ThermalLevel::normal;
    };

    // The plot area: 46 to the left for the axis labels, 10 above and below,
    // never smaller than 1 in either direction.
    static QRectF plotRect(QSizeF canvas);
    // The horizontal position of a date; dates outside the hour sit on its edges.
    static double x(Date date, Date now, const QRectF& plot);
    // One band per sample that has a span to draw: up to the next sample, or
    // to `now` for the last one, at least 1 wide. A span longer than the
    // attribution gap (monitoring was off) is left empty, as the statistics
    // do not count it either. `samples` are those of the window, in order.
    static std::vector<Band> bands(const std::vector<ThermalHistorySample>& samples, Date now, const QRectF& plot);
    // The three dashed quarter lines.
    static std::vector<double> gridLineYs(const QRectF& plot);
    // 4 on, 4 off, as Qt wants it: in pen widths, a pen thinner than one
    // pixel counting as one pixel wide.
    static QVector<qreal> gridDashPattern(double penWidth);
    // Height share (0...1) of a temperature: 45 °C and below at the bottom, 115 °C and above at the top.
    static double temperatureShare(double celsius);
    // Height share (0...1) of a CPU percentage.
    static double cpuShare(double percent);
    // The line's points through the samples that have a value, in order.
    static std::vector<QPointF> temperaturePoints(const std::vector<ThermalHistorySample>& samples, Date now,
                                                  const QRectF& plot);
    static std::vector<QPointF> cpuPoints(const std::vector<ThermalHistorySample>& samples, Date now,
                                          const QRectF& plot);
};

} // namespace torrivane
