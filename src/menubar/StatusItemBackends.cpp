/*
 * Picks the back end: a StatusNotifierItem if a watcher is available and the item is exported,
 * otherwise a StatusItemWindow, so the result is never null.
 */
#include "menubar/StatusItemBackends.h"

#include "menubar/StatusItemWindow.h"

namespace torrivane {

std::unique_ptr<StatusItemBackend> makeStatusItemBackend(QDBusConnection connection, const QString& watcherService) {
    if (StatusNotifierItem::watcherAvailable(connection, watcherService)) {
        auto item = std::make_unique<StatusNotifierItem>(connection, watcherService);
        if (item->isExported()) {
            return item;
        }
    }
    return std::make_unique<StatusItemWindow>();
}

} // namespace torrivane
