/*
 * Measures and paints a rounded box, its tick and a caption as one checkable button.
 * QAbstractButton handles the clicks, holds the checked state and asks for a repaint when it
 * changes; the painting only reads it. The size hint and the painting use the same box side and
 * gap, so a layout change has to be made in both.
 */
#include "menubar/AcceptanceCheckBox.h"

#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/ThemeColor.h"

namespace torrivane {
namespace {

constexpr int textGap = 6;

} // namespace

AcceptanceCheckBox::AcceptanceCheckBox(const QString& text, const QFont& font, QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
}

QSize AcceptanceCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    // A caption 80 pixels wide gives 14 + 6 + 80 + 1 = 101 pixels.
    return {boxSide + textGap + metrics.horizontalAdvance(text()) + 1, std::max(boxSide, metrics.height())};
}

void AcceptanceCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = isDarkAppearance(*this);
    // The half-pixel inset lets the one-pixel outline, centred on its path, cover whole pixels. At
    // a height of 20 the box runs from 3.5 to 16.5 and its outline from 3 to 17.
    const QRectF box(0.5, (height() - boxSide) / 2.0 + 0.5, boxSide - 1, boxSide - 1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QtTheme::color(Theme::Colors::flame));
        painter.drawRoundedRect(box, 3.5, 3.5);
        // The tick.
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 5.6, box.bottom() - 3.4);
        tick.lineTo(box.right() - 3, box.top() + 3.4);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(QtTheme::secondaryText(dark), 1));
        painter.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(255, 255, 255));
        painter.drawRoundedRect(box, 3.5, 3.5);
    }
    painter.setPen(QtTheme::primaryText(dark));
    painter.setFont(font());
    painter.drawText(QRect(boxSide + textGap, 0, width() - boxSide - textGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace torrivane
