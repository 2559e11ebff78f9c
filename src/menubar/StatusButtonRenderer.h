#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/StatusItemBackend.h"

class QPainter;

namespace torrivane {

// Draws the status button (the flame in its colour, the label in its colour
// and alpha) for every back end: as pictures for a panel's item, and
// straight into our own window.
namespace StatusButtonRenderer {

// The width of the button without a label, and its height.
inline constexpr int fixedLength = 20;
inline constexpr int height = 22;
// The flame's size in a button of `height` pixels.
inline constexpr double flamePixelSize = 16;
// The pixel sizes of the pictures a panel may ask for.
inline constexpr int pixmapSizes[] = {22, 44};

// The label's face: the system font, 12 pixels, medium.
QFont labelFont();

// The colour of the flame; `templateColor` is the plain flame's, which the
// desktop's text colour decides.
QColor imageColor(StatusItemImage image, const QColor& templateColor);

// The flame alone in a square of `pixelSize`, on a transparent background.
QImage renderImage(StatusItemImage image, int pixelSize, const QColor& templateColor);
// The picture as straight ARGB pixels.
StatusItemPixmap pixmap(const QImage& image);
// The flame at every size of `pixmapSizes`.
std::vector<StatusItemPixmap> imagePixmaps(StatusItemImage image, const QColor& templateColor);

// The button's size: the fixed length, or image and label side by side.
QSize buttonSize(const StatusItemButton& button);
// Draws the button into `rect`; `textColor` is the default label colour and
// the plain flame's.
void paint(QPainter& painter, const QRect& rect, const StatusItemButton& button, const QColor& textColor);

} // namespace StatusButtonRenderer

} // namespace torrivane
