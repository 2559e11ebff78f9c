/*
 * Paints a chevron and a caption as one button and keeps the flag that picks the chevron. A click
 * only emits QAbstractButton's signals; the flag changes through setExpanded alone, so the code
 * that shows or hides the list has to call it as well.
 */
#include "menubar/DisclosureButton.h"

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/SymbolView.h"
#include "settings/ThemeColor.h"

namespace torrivane {
namespace {

constexpr int chevronFrame = 10;
constexpr int spacing = 4;

} // namespace

DisclosureButton::DisclosureButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(QtTheme::font(Theme::Typography::caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
}

void DisclosureButton::setExpanded(bool expanded) {
    isExpanded_ = expanded;
    // A repaint is enough: both chevrons use the same fixed frame, so the size hint does not
    // change.
    update();
}

QSize DisclosureButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {chevronFrame + spacing + metrics.horizontalAdvance(text()) + 1, std::max(chevronFrame, metrics.height())};
}

void DisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ThemeColor::secondary().resolve(*this));
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(10)));
    // The glyph is a little larger than its 10-point frame; centre it there.
    const QRect frame(0, (height() - chevronFrame) / 2, chevronFrame, chevronFrame);
    // Growing the frame by 2 on each side keeps its centre. In a button 20 pixels high the
    // 10-pixel frame starts at y = 5 and the 14-pixel drawing area at y = 3.
    painter.drawText(frame.adjusted(-2, -2, 2, 2), Qt::AlignCenter, QtTheme::symbolText(chevronName()));
    painter.setFont(font());
    painter.drawText(QRect(chevronFrame + spacing, 0, width() - chevronFrame - spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace torrivane
