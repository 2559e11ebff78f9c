#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace torrivane {

// The rounded rectangle of a view's edge, its corners at `radius` (no more
// than half the shorter side).
QPainterPath roundedRectanglePath(const QRectF& rect, double radius);

// A hairline around `rect` in the desktop's separator colour at `opacity`,
// the stroke centred on the edge (butt caps, miter joins, miter limit 10).
void paintSeparatorBorder(QPainter& painter, const QRectF& rect, double radius, double opacity, double lineWidth,
                          bool dark);

} // namespace torrivane
