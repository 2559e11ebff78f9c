/*
 * Shows the root popover view in a frameless window that stays on top and sizes itself to its
 * content. showAt stores the anchor, syncs the content and then fits, shows and activates the
 * window. From then on each layout request runs fitToContent again, which measures the height,
 * fixes the size and places the window against the stored anchor. Keys and focus changes go
 * outwards, through the dismiss and terminate actions and the deactivated signal; the window never
 * hides itself.
 */
#include "menubar/PopoverWindow.h"

#include <algorithm>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "menubar/RootPopoverView.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {

// actions_ takes its copy in the initialiser list, before the body moves the parameter into the
// root view.
PopoverWindow::PopoverWindow(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons,
                             PopoverActions actions)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), actions_(actions) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Torrivane"));
    root_ = new RootPopoverView(model, scheduler, icons, std::move(actions), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // fitToContent sets the window's size, so the layout must not impose limits of its own.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(root_);
    fitToContent();
}

// For a 20 by 22 item at (1800, 0) on a 1920 by 1080 screen, a 240 by 300 panel goes below at y =
// 0 + 22 + 4 = 26. Centring gives x = 1690, which the clamp pulls back to 1920 - 240 = 1680.
QRect PopoverWindow::placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& available) {
    const bool below = anchor.y() + anchor.height() / 2 <= screen.y() + screen.height() / 2;
    int x = anchor.x() + (anchor.width() - size.width()) / 2;
    int y = below ? anchor.y() + anchor.height() + gap : anchor.y() - gap - size.height();
    // QRect's right and bottom are the last pixels inside, hence the + 1. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires; a panel larger than
    // the area starts at its left or top edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

void PopoverWindow::showAt(const StatusItemAnchor& anchor) {
    anchor_ = anchor;
    // Measured with the current state, so the panel opens at its final size.
    root_->content().sync();
    fitToContent();
    show();
    activateWindow();
}

void PopoverWindow::fitToContent() {
    const int height = root_->heightForWidth(RootPopoverView::panelWidth);
    setFixedSize(RootPopoverView::panelWidth, std::max(1, height));
    if (!anchor_) {
        return;
    }
    // Placed again for every size: above a bottom panel the panel grows upwards.
    const QRect anchorRect(anchor_->x, anchor_->y, anchor_->width, anchor_->height);
    QScreen* screen =
        QGuiApplication::screenAt(QPoint(anchor_->x + anchor_->width / 2, anchor_->y + anchor_->height / 2));
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        move(placement(anchorRect, size(), screen->geometry(), screen->availableGeometry()).topLeft());
    }
}

// A child's updateGeometry, such as the one in RootPopoverView::choose, arrives here as a layout
// request.
bool PopoverWindow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        fitToContent();
    }
    return QWidget::event(event);
}

void PopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedRectanglePath(panel, cornerRadius), QtTheme::windowBackground(dark));
    paintSeparatorBorder(painter, panel, cornerRadius, 1, 1, dark);
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    // The modifiers are compared as a whole, so Ctrl+Shift+Q is passed on to QWidget.
    if (event->key() == Qt::Key_Q && event->modifiers() == Qt::ControlModifier) {
        actions_.dismiss();
        actions_.terminate();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        actions_.dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverWindow::changeEvent(QEvent* event) {
    // The event also comes when the window gains activation, so the current state decides.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        emit deactivated();
    }
    QWidget::changeEvent(event);
}

} // namespace torrivane
