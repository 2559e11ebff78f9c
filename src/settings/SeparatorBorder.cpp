/*
 * Builds a rounded outline and strokes it with a separator-coloured pen; the painter's state is
 * saved and restored around the stroke, so a caller can go on drawing with its own settings.
 */
#include "settings/SeparatorBorder.h"

#include <algorithm>

#include <QPainter>
#include <QPen>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

QPainterPath roundedRectanglePath(const QRectF& rect, double radius) {
    // A 100 by 20 rectangle asked for radius 16 gets 10, and a negative radius gets 0. The
    // rectangle must not have a negative side, since std::clamp needs its upper bound to be at
    // least the lower one.
    const double limited = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, limited, limited);
    return path;
}

void paintSeparatorBorder(QPainter& painter, const QRectF& rect, double radius, double opacity, double lineWidth,
                          bool dark) {
    QPen pen(QtTheme::color(SystemColor{SystemColorRole::separator, opacity}, dark), lineWidth, Qt::SolidLine,
             Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRectanglePath(rect, radius));
    painter.restore();
}

} // namespace torrivane
