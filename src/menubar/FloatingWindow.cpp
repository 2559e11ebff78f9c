/*
 * Keeps a reusable top-level window whose flags follow the taskbar choice and whose single content
 * widget fills a layout without margins. A left press on the background first asks the window
 * system to move the window; if that is refused, `dragOffset` carries the grab point through the
 * move events until the release. Closing hides the widget and queues `closed`, so the same object
 * can be shown again.
 */
#include "menubar/FloatingWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

FloatingWindow::FloatingWindow(const QString& title, QSize size, bool showsInTaskbar)
    : QWidget(nullptr), showsInTaskbar_(showsInTaskbar) {
    setWindowFlags(flagsFor(showsInTaskbar));
    setWindowTitle(title);
    setFixedSize(size);
    // The owner keeps the window; closing it must not destroy it under its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt leaves this window out when it decides whether the last window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Qt::WindowFlags FloatingWindow::flagsFor(bool shownInTaskbar) const {
    // CustomizeWindowHint drops the default title bar controls, so just the ones named here are
    // requested; maximize is left out, which suits a fixed size.
    Qt::WindowFlags flags = (shownInTaskbar ? Qt::Window : Qt::Tool) | Qt::WindowStaysOnTopHint |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowMinimizeButtonHint;
    return flags;
}

void FloatingWindow::setContent(QWidget* content) {
    // Deleting the old view also takes it out of the layout. Passing null leaves the window empty.
    delete content_;
    content_ = content;
    if (content_) {
        layout()->addWidget(content_);
    }
}

void FloatingWindow::setShowsInTaskbar(bool shown) {
    if (shown == showsInTaskbar_) {
        return;
    }
    showsInTaskbar_ = shown;
    // setWindowFlags hides the window, so its visibility and position are read beforehand and
    // restored afterwards.
    const bool wasVisible = isVisible();
    const QPoint position = pos();
    setWindowFlags(flagsFor(shown));
    if (wasVisible) {
        move(position);
        show();
    }
}

void FloatingWindow::centre() {
    QScreen* screen =
        windowHandle() && windowHandle()->screen() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// The queued call belongs to this object, so Qt drops it if the window is destroyed before the
// event loop gets there.
void FloatingWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Reported after the close has run its course: whoever drops the owner on
    // this signal cannot pull the window out from under its own close.
    QMetaObject::invokeMethod(this, &FloatingWindow::closed, Qt::QueuedConnection);
}

void FloatingWindow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QtTheme::windowBackground(QtTheme::isDark(palette())));
}

// A press on the background (not on a control) drags the window.
void FloatingWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    // A press at (510, 320) on a frame at (500, 300) stores (10, 20); with the pointer at (530,
    // 325) the frame then moves to (520, 305).
    dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void FloatingWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void FloatingWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace torrivane
