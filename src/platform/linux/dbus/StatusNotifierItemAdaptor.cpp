/*
 * Calls and property reads from the panel are passed to the item, and the item's change signals
 * are turned into those of the D-Bus interface. No state is copied here, so a read reflects the
 * item at that moment.
 */
#include "platform/linux/dbus/StatusNotifierItemAdaptor.h"

#include "platform/linux/dbus/StatusNotifierItem.h"

namespace torrivane {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {
    // One change raises two signals because the attention picture is the same as the normal one; a
    // host showing either must refresh.
    connect(item, &StatusNotifierItem::iconChanged, this, [this] {
        emit NewIcon();
        emit NewAttentionIcon();
    });
    connect(item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
    connect(item, &StatusNotifierItem::statusChanged, this, &StatusNotifierItemAdaptor::NewStatus);
    connect(item, &StatusNotifierItem::labelChanged, this, &StatusNotifierItemAdaptor::XAyatanaNewLabel);
}

QString StatusNotifierItemAdaptor::status() const {
    return item_->status();
}

StatusNotifierPixmaps StatusNotifierItemAdaptor::iconPixmap() const {
    return item_->iconPixmaps();
}

StatusNotifierToolTip StatusNotifierItemAdaptor::toolTip() const {
    // Just the title is filled in; icon name, pictures and description stay empty.
    return StatusNotifierToolTip{{}, {}, item_->toolTipTitle(), {}};
}

QString StatusNotifierItemAdaptor::label() const {
    return item_->label();
}

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    item_->activate(x, y);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) {
    item_->activate(x, y);
}

// Hosts ask for a context menu on a right click; there is none, the popover
// is the item's only surface.
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    item_->activate(x, y);
}

// Scrolling has no effect, but the slot answers hosts that send it.
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

} // namespace torrivane
