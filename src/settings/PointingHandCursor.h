#pragma once

#include <QObject>

class QWidget;

namespace torrivane {

// Shows the pointing hand while the pointer is over an enabled control, and
// the arrow again when it leaves, when the control is disabled under it and
// when the control is hidden. The cursor is the control's own (never a
// process-wide override), so removing a hovered control cannot leave the hand
// behind; the cursor is set only when the wanted state changes.
class PointingHandCursor : public QObject {
    Q_OBJECT

public:
    // Adds the behaviour to a control; the control owns it.
    static PointingHandCursor* attach(QWidget* control);

    bool isHovering() const { return isHovering_; }
    // How often the cursor was set, for tests of repeated hover events.
    int cursorChangeCount() const { return cursorChangeCount_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PointingHandCursor(QWidget* control);
    void setHovering(bool hovering);

    QWidget* control_;
    bool isHovering_ = false;
    int cursorChangeCount_ = 0;
};

} // namespace torrivane
