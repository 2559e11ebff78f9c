#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace torrivane {

// One picture of a StatusNotifierItem icon, D-Bus type (iiay): width, height
// and the ARGB32 pixels in network byte order (A, R, G, B per pixel).
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    bool operator==(const StatusNotifierPixmap&) const = default;
};

using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The item's tooltip, D-Bus type (sa(iiay)ss): icon name, icon pictures,
// title and description.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString description;

    bool operator==(const StatusNotifierToolTip&) const = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

// Makes the types known to Qt D-Bus; any number of calls.
void registerStatusNotifierTypes();

} // namespace torrivane

Q_DECLARE_METATYPE(torrivane::StatusNotifierPixmap)
Q_DECLARE_METATYPE(torrivane::StatusNotifierToolTip)
