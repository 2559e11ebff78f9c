/*
 * Draws the status button from a StatusItemButton along two paths that share paintFlame and
 * imageColor. For a panel, imagePixmaps renders the flame alone at each listed size and turns it
 * into raw pixels. For a window, buttonSize gives the room needed and paint draws flame and label
 * into a rectangle of that shape, scaled by its height. Nothing is kept between calls.
 */
#include "menubar/StatusButtonRenderer.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "menubar/StatusPresentation.h"
#include "menubar/theme/qt/QtTheme.h"

namespace torrivane::StatusButtonRenderer {
namespace {

// Room after the label, so it does not touch the next item.
constexpr int labelTrailingPadding = 4;

QColor qtColor(const StatusItemColor& color) {
    return QColor(color.red, color.green, color.blue);
}

QString labelText(const StatusItemButton& button) {
    // The label follows the image after a single space.
    return QStringLiteral(" ") + QString::fromStdString(button.label);
}

// The font grows with the square: 22 pixels high gives a 16 pixel symbol, 44 gives 32.
void paintFlame(QPainter& painter, const QRectF& square, const QColor& color) {
    painter.setFont(QtTheme::symbolFont(square.height() * flamePixelSize / height));
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, QtTheme::symbolText(Theme::Symbols::app));
}

} // namespace

QFont labelFont() {
    return QtTheme::systemFont(12, FontWeight::medium);
}

QColor imageColor(StatusItemImage image, const QColor& templateColor) {
    switch (image) {
    case StatusItemImage::normal:
        return templateColor;
    case StatusItemImage::paused:
        return qtColor(pausedColor);
    case StatusItemImage::fair:
        return QtTheme::color(Theme::Colors::bandFairNS);
    case StatusItemImage::serious:
        return QtTheme::color(Theme::Colors::bandSeriousNS);
    case StatusItemImage::critical:
        return QtTheme::color(Theme::Colors::bandCriticalNS);
    }
    // Reached when the value matches none of the enumerators; the flame is then drawn plain.
    return templateColor;
}

QImage renderImage(StatusItemImage image, int pixelSize, const QColor& templateColor) {
    QImage picture(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintFlame(painter, QRectF(0, 0, pixelSize, pixelSize), imageColor(image, templateColor));
    // Painting has to end before the picture is handed back, as the painter object still exists at
    // the return.
    painter.end();
    return picture;
}

// Pictures are painted with premultiplied colours, the faster format for QPainter, but the result
// needs straight ones. White at alpha 128 is stored as 128 per channel and becomes 255 again here.
// Rows are appended from top to bottom without gaps.
StatusItemPixmap pixmap(const QImage& image) {
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    StatusItemPixmap result{straight.width(), straight.height(), {}};
    result.argb.reserve(std::size_t(straight.width()) * std::size_t(straight.height()));
    for (int y = 0; y < straight.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        result.argb.insert(result.argb.end(), line, line + straight.width());
    }
    return result;
}

std::vector<StatusItemPixmap> imagePixmaps(StatusItemImage image, const QColor& templateColor) {
    std::vector<StatusItemPixmap> pixmaps;
    for (int size : pixmapSizes) {
        pixmaps.push_back(pixmap(renderImage(image, size, templateColor)));
    }
    return pixmaps;
}

// A variable-length button with an empty label is as wide as a fixed one, 20 pixels. A label that
// measures 30 with its leading space gives 20 + 30 + 4 = 54.
QSize buttonSize(const StatusItemButton& button) {
    if (!button.variableLength) {
        return {fixedLength, height};
    }
    const int textWidth = button.label.empty() ? 0 : QFontMetrics(labelFont()).horizontalAdvance(labelText(button));
    return {fixedLength + textWidth + (textWidth > 0 ? labelTrailingPadding : 0), height};
}

void paint(QPainter& painter, const QRect& rect, const StatusItemButton& button, const QColor& textColor) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Everything follows the height of the rectangle: at 44 pixels the scale is 2, the flame gets
    // a 40 pixel wide area and the label a 24 pixel font. The width is not used for scaling, so it
    // should come from buttonSize at the same scale.
    const double scale = rect.height() / double(height);
    paintFlame(painter, QRectF(rect.left(), rect.top(), fixedLength * scale, rect.height()),
               imageColor(button.image, textColor));
    if (button.variableLength && !button.label.empty()) {
        QColor color = textColor;
        if (button.labelColor) {
            // Only a coloured label fades; the default colour stays at full strength.
            color = qtColor(*button.labelColor);
            color.setAlphaF(float(std::clamp(button.labelAlpha, 0.0, 1.0)));
        }
        QFont font = labelFont();
        // Qt rejects a pixel size of zero or less, which a very low rectangle would round to.
        font.setPixelSize(std::max(1, int(std::lround(12 * scale))));
        painter.setFont(font);
        painter.setPen(color);
        const QRectF textRect(rect.left() + fixedLength * scale, rect.top(), rect.width() - fixedLength * scale,
                              rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, labelText(button));
    }
    painter.restore();
}

} // namespace torrivane::StatusButtonRenderer
