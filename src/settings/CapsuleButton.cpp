/*
 * Draws a text button as a filled capsule whose colours come from a function of the appearance.
 * That function is called at each paint, so a switch between light and dark takes effect with the
 * next redraw.
 */
#include "settings/CapsuleButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"

namespace torrivane {

CapsuleButton::CapsuleButton(const QString& title, int height, ColorsForAppearance colors, QWidget* parent)
    : QAbstractButton(parent), colors_(std::move(colors)) {
    setText(title);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::attach(this);
}

CapsuleButton::Colors CapsuleButton::colors() const {
    return colors_(QtTheme::isDark(palette()));
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetricsF metrics(QtTheme::font(Theme::Typography::subheadline));
    // One height of room on each side of the text: a text 41.2 wide at height 28 asks for 42 + 56
    // = 98.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * height(), height());
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors current = colors();
    QPainterPath capsule;
    const QRectF bounds = rect();
    // A radius of half the height makes both ends semicircles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, current.fill);
    painter.setFont(QtTheme::font(Theme::Typography::subheadline));
    painter.setPen(current.text);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace torrivane
