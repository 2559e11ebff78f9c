#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/StatusItemBackend.h"
#include "platform/linux/dbus/StatusNotifierTypes.h"

class QDBusServiceWatcher;

namespace torrivane {

// The status button as an item of the desktop's panel: an
// org.kde.StatusNotifierItem object on the session bus, registered with the
// org.kde.StatusNotifierWatcher and registered again whenever a watcher
// starts. The icon goes as pictures per state; the label goes as the
// XAyatanaLabel for the hosts that show one. A click on the item (Activate,
// SecondaryActivate) calls the activation handler with the click's point.
class StatusNotifierItem final : public QObject, public StatusItemBackend {
    Q_OBJECT

public:
    static constexpr const char* defaultWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";
    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

    explicit StatusNotifierItem(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QString watcherService = defaultWatcherService);
    ~StatusNotifierItem() override;

    // Whether the bus has a watcher that shows items: the program uses a
    // window of its own otherwise. Waits at most a short while for an answer.
    static bool watcherAvailable(QDBusConnection connection = QDBusConnection::sessionBus(),
                                 const QString& watcherService = defaultWatcherService);

    void apply(const StatusItemButton& button) override;
    void setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) override;

    // The name the item is found under on the bus.
    const QString& serviceName() const { return serviceName_; }
    // Whether the object is on the bus (it may still wait for a watcher).
    bool isExported() const { return exported_; }
    int registrations() const { return registrations_; }

    // What the item publishes, as the adaptor reads it.
    QString status() const;
    QString toolTipTitle() const;
    QString label() const;
    StatusNotifierPixmaps iconPixmaps() const { return pixmaps_; }
    void activate(int x, int y);

    // A picture in the item's byte layout.
    static StatusNotifierPixmap networkOrderPixmap(const StatusItemPixmap& pixmap);

signals:
    // The watcher took the item.
    void registered();
    // Change notifications of the item's interface.
    void iconChanged();
    void toolTipChanged();
    void statusChanged(const QString& status);
    void labelChanged(const QString& label, const QString& guide);

private:
    void registerWithWatcher();

    QDBusConnection connection_;
    QString watcherService_;
    QString serviceName_;
    bool exported_ = false;
    int registrations_ = 0;
    QDBusServiceWatcher* watcher_ = nullptr;
    StatusItemButton button_;
    bool applied_ = false;
    StatusNotifierPixmaps pixmaps_;
    std::function<void(const StatusItemAnchor&)> activationHandler_;
};

} // namespace torrivane
