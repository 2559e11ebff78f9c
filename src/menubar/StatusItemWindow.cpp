/*
 * Shows the status button in a small window of its own at the top right of the primary screen's
 * available area. apply compares the new button with the stored one and resizes, repaints or shows
 * the window as needed; paintEvent then draws from the stored button. A left or right press
 * reports the window's frame to the activation handler as the anchor.
 */
#include "menubar/StatusItemWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "menubar/StatusButtonRenderer.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {

StatusItemWindow::StatusItemWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    // Together with the WindowDoesNotAcceptFocus flag, the attribute for showing without
    // activation keeps the keyboard focus where it is when the item appears.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Torrivane"));
    setCursor(Qt::PointingHandCursor);
}

void StatusItemWindow::apply(const StatusItemButton& button) {
    // Both comparisons need the old button, so they come before the assignment. The first call
    // counts as resized and changed. A fade step of a coloured label alters just the alpha and so
    // repaints without moving the window. The pixmaps are not compared, because painting here goes
    // by the image value.
    const bool resized =
        !applied_ || StatusButtonRenderer::buttonSize(button) != StatusButtonRenderer::buttonSize(button_);
    const bool changed = !applied_ || button.image != button_.image || button.label != button_.label ||
                         button.labelColor != button_.labelColor || button.labelAlpha != button_.labelAlpha ||
                         button.variableLength != button_.variableLength;
    button_ = button;
    applied_ = true;
    if (button.toolTip != toolTip().toStdString()) {
        setToolTip(QString::fromStdString(button.toolTip));
    }
    if (resized) {
        place();
    }
    if (changed) {
        update();
    }
    if (!isVisible()) {
        show();
    }
}

void StatusItemWindow::setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) {
    activationHandler_ = std::move(handler);
}

// The top right corner stays fixed, so a longer label makes the window grow to the left. Without a
// screen the window goes to (0, 0).
void StatusItemWindow::place() {
    const QSize buttonSize = StatusButtonRenderer::buttonSize(button_);
    const QSize size(buttonSize.width() + 2 * padding, buttonSize.height() + 2 * padding);
    QRect frame(QPoint(0, 0), size);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        frame.moveTopRight(available.topRight());
    }
    setFixedSize(size);
    move(frame.topLeft());
}

void StatusItemWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    // Half a pixel inwards, so that a one pixel line centred on this edge covers whole pixels.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedRectanglePath(plate, Theme::Radius::small), QtTheme::windowBackground(dark));
    paintSeparatorBorder(painter, plate, Theme::Radius::small, 1, 1, dark);
    StatusButtonRenderer::paint(painter, rect().adjusted(padding, padding, -padding, -padding), button_,
                                QtTheme::primaryText(dark));
}

void StatusItemWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        return;
    }
    // The handler may be empty: the controller clears it when it is destroyed.
    if (activationHandler_) {
        // The frame is in global coordinates, as the popover's placement against the screen needs.
        const QRect frame = frameGeometry();
        activationHandler_({frame.x(), frame.y(), frame.width(), frame.height()});
    }
}

} // namespace torrivane
