/*
 * Qt's meta-object system turns this adaptor into a D-Bus interface: the properties, public slots
 * and signals declared here are what a panel sees. Values that depend on the button's state come
 * from the item, while the rest are constants given inline. Names and types are therefore part of
 * the protocol, and renaming a slot or signal changes what hosts can call or hear.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

#include "platform/linux/dbus/StatusNotifierTypes.h"

namespace torrivane {

// A forward declaration is enough for the pointer held here; the source file includes the full
// type.
class StatusNotifierItem;

// The org.kde.StatusNotifierItem interface of the item, with the Ayatana
// label extension.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(torrivane::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ overlayIconName)
    Q_PROPERTY(torrivane::StatusNotifierPixmaps OverlayIconPixmap READ overlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(torrivane::StatusNotifierPixmaps AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ attentionMovieName)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(torrivane::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return QStringLiteral("torrivane"); }
    QString title() const { return QStringLiteral("Torrivane"); }
    QString status() const;
    // Zero says that no window belongs to the item.
    int windowId() const { return 0; }
    // Left empty so that hosts fall back to the pictures, as the icon is not taken from a theme.
    QString iconName() const { return {}; }
    StatusNotifierPixmaps iconPixmap() const;
    QString overlayIconName() const { return {}; }
    StatusNotifierPixmaps overlayIconPixmap() const { return {}; }
    QString attentionIconName() const { return {}; }
    // The critical state already has its own picture in the normal icon, so both properties can
    // share it.
    StatusNotifierPixmaps attentionIconPixmap() const { return iconPixmap(); }
    QString attentionMovieName() const { return {}; }
    QString iconThemePath() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    // The item opens the popover itself; it has no menu.
    bool itemIsMenu() const { return false; }
    // A D-Bus object path may not be an empty string, so a placeholder path stands for the absent
    // menu.
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    QString label() const;
    // The guide tells a host how much width to reserve; using the label itself reserves what the
    // current text needs.
    QString labelGuide() const { return label(); }
    uint orderingIndex() const { return 0; }

public slots:
    // The coordinates are the click's position as the host reports it, and they reach the
    // activation handler unchanged.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    // This signal and the label one carry the new value, whereas the others carry none and leave
    // the host to read the property again.
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Not owned: the item is also this object's parent and destroys it, so the pointer stays valid
    // while the adaptor is in use.
    StatusNotifierItem* item_;
};

} // namespace torrivane
