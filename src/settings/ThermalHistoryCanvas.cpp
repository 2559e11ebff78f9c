/*
 * Paints the thermal history chart from the samples and the reference time it was last given. Each
 * paint filters the samples to the window, lets the geometry class turn them into rectangles and
 * points, and draws them from back to front: background, labels, level bands, grid, temperature,
 * CPU and border. Nothing computed is kept between paints, so a resize or a palette change needs
 * no extra work.
 */
#include "settings/ThermalHistoryCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/HistoryWindow.h"
#include "settings/ThermalHistoryCanvasGeometry.h"
#include "settings/ThermalLevelColor.h"

namespace torrivane {

namespace {

using Geometry = ThermalHistoryCanvasGeometry;

constexpr double cornerRadius = 8;
constexpr double labelLeft = 8;

// Multiplies the existing alpha, so a colour at 0.5 drawn with 0.18 ends at 0.09.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void drawLine(QPainter& painter, const std::vector<QPointF>& points, const QColor& color, double width) {
    // A single point has no segment to draw, so a lone reading leaves no mark.
    if (points.size() < 2) {
        return;
    }
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.data(), int(points.size()));
}

} // namespace

ThermalHistoryCanvas::ThermalHistoryCanvas(std::vector<ThermalHistorySample> samples, Date now, QWidget* parent)
    : QWidget(parent), samples_(std::move(samples)), now_(now) {
    // The corners outside the rounded outline stay unpainted, so Qt must not assume that this
    // widget covers its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Samples and time are replaced together because horizontal positions are measured back from that
// time.
void ThermalHistoryCanvas::setHistory(std::vector<ThermalHistorySample> samples, Date now) {
    samples_ = std::move(samples);
    now_ = now;
    update();
}

void ThermalHistoryCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF canvas(0, 0, width(), height());
    const QRectF plot = Geometry::plotRect(canvas.size());
    // Bands and both lines use this one filtered list, so they cover the same samples.
    const std::vector<ThermalHistorySample> kept = samplesInWindow(samples_, now_, Geometry::window);

    QPainterPath outline;
    outline.addRoundedRect(canvas, cornerRadius, cornerRadius);
    painter.fillPath(outline, QtTheme::color(SystemColor{SystemColorRole::controlBackground, 0.58}, dark));
    painter.save();
    // The clip keeps bands and lines inside the rounded corners; the save before it lets the clip
    // be dropped again for the border.
    painter.setClipPath(outline);

    // Axis labels: CPU share in the accent, temperature in cyan.
    const QColor flame = QtTheme::color(Theme::Colors::flame);
    const QColor cyan = QtTheme::color(SystemColor{SystemColorRole::cyan, 1}, dark);
    const QFont labelFont = QtTheme::interFont(Theme::Fonts::medium, 8);
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    // drawText takes the baseline, so the ascent is added to place the text by its top edge; the
    // bottom variant subtracts the descent for the same reason.
    const auto drawTopLabel = [&](const QString& text, const QColor& color, double top) {
        painter.setPen(color);
        painter.drawText(QPointF(labelLeft, top + metrics.ascent()), text);
    };
    const auto drawBottomLabel = [&](const QString& text, const QColor& color, double bottom) {
        painter.setPen(color);
        painter.drawText(QPointF(labelLeft, bottom - metrics.descent()), text);
    };
    // Both pairs of labels are 12 pixels apart: offsets 1 and 13 from the top, 14 and 2 from the
    // bottom. The texts are literals, so a change of the scale in the geometry has to be repeated
    // here.
    drawTopLabel(QStringLiteral("100%"), withOpacity(flame, 0.78), plot.top() + 1);
    drawTopLabel(QStringLiteral("115\u00B0C"), withOpacity(cyan, 0.74), plot.top() + 13);
    drawBottomLabel(QStringLiteral("0%"), withOpacity(flame, 0.58), plot.bottom() - 14);
    drawBottomLabel(QStringLiteral("45\u00B0C"), withOpacity(cyan, 0.58), plot.bottom() - 2);

    painter.setPen(Qt::NoPen);
    for (const auto& band : Geometry::bands(kept, now_, plot)) {
        painter.fillRect(band.rect, withOpacity(thermalLevelColor(band.level), 0.18));
    }

    // One constant feeds both the pen and the dash pattern, because Qt counts dash lengths in pen
    // widths. Flat caps keep the dashes from growing into the gaps.
    constexpr double gridWidth = 0.85;
    QPen grid(QtTheme::color(SystemColor{SystemColorRole::separator, 0.3}, dark), gridWidth);
    grid.setCapStyle(Qt::FlatCap);
    grid.setJoinStyle(Qt::MiterJoin);
    grid.setMiterLimit(10);
    grid.setDashPattern(Geometry::gridDashPattern(gridWidth));
    grid.setDashOffset(0);
    painter.setPen(grid);
    for (double y : Geometry::gridLineYs(plot)) {
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    drawLine(painter, Geometry::temperaturePoints(kept, now_, plot), withOpacity(cyan, 0.88), 1.5);
    drawLine(painter, Geometry::cpuPoints(kept, now_, plot), flame, 2.2);
    painter.restore();

    // The border comes after the restore because half of its stroke lies outside the outline, and
    // the clip would cut that half off at the corners.
    painter.setPen(QPen(QtTheme::color(SystemColor{SystemColorRole::separator, 0.38}, dark), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace torrivane
