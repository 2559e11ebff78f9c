/*
 * Draws one menu row, a symbol and a title, and turns a complete left click into `triggered`. Two
 * flags carry its state: `hovering_` follows the enter and leave events and picks the colours, and
 * `pressed_` ties a release to the press before it. Hiding the row clears both, so a press begun
 * before the popover closed cannot finish as a click after it opens again.
 */
#include "menubar/MenuActionButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {

MenuActionButton::MenuActionButton(QString title, std::string_view symbolName, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbolName_(symbolName) {
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void MenuActionButton::setTitle(const QString& title) {
    title_ = title;
    update();
}

void MenuActionButton::setSymbolName(std::string_view symbolName) {
    symbolName_ = symbolName;
    update();
}

QSize MenuActionButton::sizeHint() const {
    const int titleWidth = QFontMetrics(QtTheme::font(Theme::Typography::body)).horizontalAdvance(title_);
    // Adds up the same parts that paintEvent places from left to right, with the padding counted
    // once for each side.
    return {2 * horizontalPadding + symbolWidth + spacing + titleWidth, rowHeight};
}

void MenuActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = QtTheme::isDark(palette());
    if (hovering_) {
        painter.fillPath(roundedRectanglePath(QRectF(rect()), Theme::Radius::small),
                         QtTheme::color(Theme::Colors::flame));
    }
    const QColor foreground = hovering_ ? QColor(Qt::white) : QtTheme::primaryText(dark);
    painter.setPen(foreground);
    painter.setFont(QtTheme::symbolFont(14));
    painter.drawText(QRect(horizontalPadding, 0, symbolWidth, height()), Qt::AlignCenter,
                     QtTheme::symbolText(symbolName_));
    painter.setFont(QtTheme::font(Theme::Typography::body));
    const int titleLeft = horizontalPadding + symbolWidth + spacing;
    painter.drawText(QRect(titleLeft, 0, width() - titleLeft - horizontalPadding, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

void MenuActionButton::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void MenuActionButton::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void MenuActionButton::hideEvent(QHideEvent*) {
    // The pointer leaves with the closing popover; the row must not open lit.
    hovering_ = false;
    // No update() is needed, since a widget is painted afresh when it is shown again.
    pressed_ = false;
}

void MenuActionButton::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the flag, which cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
}

void MenuActionButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position test lets the user back out by dragging off the row.
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    // The signal comes last, with `pressed_` already cleared and no member used after it, so a
    // receiver that hides the row finds its state settled.
    if (clicked) {
        emit triggered();
    }
}

} // namespace torrivane
