#pragma once

#include <memory>

#include <QDBusConnection>
#include <QString>

#include "platform/StatusItemBackend.h"
#include "platform/linux/dbus/StatusNotifierItem.h"

namespace torrivane {

// The back end for this desktop, chosen once at start: an item of the panel
// where a watcher shows items, else the window of our own.
std::unique_ptr<StatusItemBackend>
makeStatusItemBackend(QDBusConnection connection = QDBusConnection::sessionBus(),
                      const QString& watcherService = StatusNotifierItem::defaultWatcherService);

} // namespace torrivane
