/*
 * Filters a control's events and turns them into a two-state cursor, hand or arrow. Attaching
 * makes the filter a child of the control, so Qt's parent ownership ends both together. The
 * handled events compare the wanted state with the stored one before calling setHovering, which
 * changes cursor, flag and counter in one step.
 */
#include "settings/PointingHandCursor.h"

#include <QEvent>
#include <QWidget>

namespace torrivane {

PointingHandCursor* PointingHandCursor::attach(QWidget* control) {
    return new PointingHandCursor(control);
}

PointingHandCursor::PointingHandCursor(QWidget* control) : QObject(control), control_(control) {
    control_->installEventFilter(this);
}

bool PointingHandCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        if (control_->isEnabled() != isHovering_) {
            setHovering(control_->isEnabled());
        }
        break;
    case QEvent::Leave:
        if (isHovering_) {
            setHovering(false);
        }
        break;
    case QEvent::EnabledChange:
        // Becoming enabled waits for the next hover event.
        if (!control_->isEnabled() && isHovering_) {
            setHovering(false);
        }
        break;
    case QEvent::Hide:
        if (isHovering_) {
            setHovering(false);
        }
        break;
    default:
        break;
    }
    // Returning false lets the control go on to handle the event itself.
    return false;
}

void PointingHandCursor::setHovering(bool hovering) {
    control_->setCursor(hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
    isHovering_ = hovering;
    ++cursorChangeCount_;
}

} // namespace torrivane
