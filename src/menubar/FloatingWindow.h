#pragma once

#include <optional>

#include <QPoint>
#include <QString>
#include <QWidget>

namespace torrivane {

// One of the application's own windows: fixed size, kept above other
// windows, on the popover-style background, and dragged by that background.
// Its owner decides when it goes away; closing only hides it and reports
// `closed` after the close has finished.
class FloatingWindow : public QWidget {
    Q_OBJECT

public:
    FloatingWindow(const QString& title, QSize size, bool showsInTaskbar);

    // Puts the view into the window; the window owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // A window out of the taskbar is a tool window; an open one is shown
    // again with the new kind.
    void setShowsInTaskbar(bool shown);
    bool showsInTaskbar() const { return showsInTaskbar_; }

    // Centred on the screen it is on (the primary one at first).
    void centre();

signals:
    // Emitted once the window has closed, never from inside its close handling,
    // so a receiver may even delete the window's owner.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::WindowFlags flagsFor(bool shownInTaskbar) const;

    QWidget* content_ = nullptr;
    bool showsInTaskbar_;
    std::optional<QPoint> dragOffset;
};

} // namespace torrivane
