/*
 * Paints a series whose heights were normalized beforehand. Each paint derives the plot rectangle
 * from the current widget size, then layers card, axis labels, grid, series and border. The
 * geometry helpers supply the positions, so resizing needs no stored coordinates.
 */
#include "settings/ProcessLoadCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PercentText.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {

namespace Geometry = ProcessLoadChartGeometry;

ProcessLoadCanvas::ProcessLoadCanvas(QWidget* parent) : QWidget(parent) {
    setFixedHeight(int(Geometry::canvasHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The maximum only feeds the top label and does not rescale the points, so it must be the one they
// were normalized with.
void ProcessLoadCanvas::setPoints(std::vector<NormalizedProcessLoadPoint> points, double axisMaximum) {
    points_ = std::move(points);
    axisMaximum_ = axisMaximum;
    update();
}

QSize ProcessLoadCanvas::sizeHint() const {
    return {240, int(Geometry::canvasHeight)};
}

void ProcessLoadCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF full = rect();
    const QRectF plot = Geometry::plotRect(full.width(), full.height());
    const QColor accent = QtTheme::color(Theme::Colors::flame);
    const QPainterPath card = roundedRectanglePath(full, Geometry::cornerRadius);

    painter.fillPath(card, QtTheme::color(SystemColor{SystemColorRole::controlBackground, 0.58}, dark));

    // The plot reaches the card's right edge, so a thick line ending there would spill over
    // without this clip; saving first lets the border be drawn unclipped later.
    painter.save();
    painter.setClipPath(card);
    const QFont labelFont = QtTheme::interFont(Theme::Fonts::medium, 8);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont);
    QColor topColor = accent;
    topColor.setAlphaF(0.78);
    painter.setPen(topColor);
    const QPointF top = Geometry::topLabelTopLeft(plot);
    // Text drawn at a point sits on its baseline, so the ascent is added to place the label's top;
    // the bottom label subtracts the descent for the same reason.
    painter.drawText(QPointF(top.x(), top.y() + metrics.ascent()), formatPercent(axisMaximum_, 0));
    QColor bottomColor = accent;
    bottomColor.setAlphaF(0.58);
    painter.setPen(bottomColor);
    const QPointF bottom = Geometry::bottomLabelBottomLeft(plot);
    painter.drawText(QPointF(bottom.x(), bottom.y() - metrics.descent()), QStringLiteral("0%"));

    QPen grid(QtTheme::color(SystemColor{SystemColorRole::separator, 0.3}, dark), 0.85, Qt::CustomDashLine, Qt::FlatCap,
              Qt::MiterJoin);
    // Qt measures dashes in line widths; the pattern is 4 on, 4 off in points.
    grid.setDashPattern({4 / 0.85, 4 / 0.85});
    grid.setMiterLimit(10);
    painter.setPen(grid);
    for (const double y : Geometry::gridLineYs(plot)) {
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    const auto positions = Geometry::seriesPositions(plot, points_);
    // A single position has no segment to stroke, so it becomes a dot 4 across, centred by the
    // offset of 2. No positions leave just the grid and labels.
    if (positions.size() == 1) {
        // The dashed grid pen is still set and would otherwise outline the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(positions.front().x() - 2, positions.front().y() - 2, 4, 4));
    } else if (positions.size() >= 2) {
        QPainterPath line(positions.front());
        for (std::size_t index = 1; index < positions.size(); ++index) {
            line.lineTo(positions[index]);
        }
        QPen stroke(accent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        stroke.setMiterLimit(10);
        painter.setPen(stroke);
        // Without this, a brush on the painter would fill the area enclosed by the open path.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    // Ends the clip before the border is drawn, so its stroke along the card's edge stays whole.
    painter.restore();

    paintSeparatorBorder(painter, full, Geometry::cornerRadius, 0.38, 0.8, dark);
}

} // namespace torrivane
