/*
 * Draws one symbol glyph centred in a fixed-size widget. The constructor turns the point size into
 * the widget's font, which both the size hint and the painting read back. Name, colour and offset
 * leave the size alone, so their setters only ask for a repaint.
 */
#include "settings/SymbolView.h"

#include <cmath>

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

double symbolPixelSize(double pointSize) {
    return pointSize * 1.2;
}

SymbolView::SymbolView(std::string_view symbolName, double pointSize, ThemeColor color, int frameWidth, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), color_(color), frameWidth_(frameWidth) {
    setFont(QtTheme::symbolFont(symbolPixelSize(pointSize)));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbolName(std::string_view symbolName) {
    symbolName_ = symbolName;
    update();
}

void SymbolView::setColor(ThemeColor color) {
    color_ = color;
    update();
}

void SymbolView::setGlyphOffset(QPoint offset) {
    glyphOffset_ = offset;
    update();
}

// The side comes from the font's pixel size, so the font has to stay set in pixels. A side of 18
// gives 18 by 18 without a frame width, and 24 by 18 with a frame width of 24.
QSize SymbolView::sizeHint() const {
    const int side = font().pixelSize();
    return {frameWidth_ > 0 ? frameWidth_ : side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.resolve(*this));
    painter.drawText(rect().translated(glyphOffset_), Qt::AlignCenter, QtTheme::symbolText(symbolName_));
}

} // namespace torrivane
