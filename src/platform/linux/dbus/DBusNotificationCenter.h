#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include "platform/NotificationCenter.h"

namespace torrivane {

// The notification centre as the desktop's org.freedesktop.Notifications
// service on the session bus. The bus offers no permission of its own: a
// service that answers counts as authorised, no bus or no (answering) service
// as unknown. Every call waits at most `timeout` for the service.
class DBusNotificationCenter final : public NotificationCenter {
public:
    static constexpr const char* defaultServiceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";
    static constexpr const char* applicationName = "Torrivane";
    static constexpr std::chrono::milliseconds defaultTimeout{2000};
    // Identifiers remembered for replacement; alerts are minutes apart, so only
    // the latest few can still be replaced. An id is only ever sent back to
    // the server that gave it: a server that restarted numbers from 1 again,
    // and an old id would replace another program's notification.
    static constexpr std::size_t rememberedIdentifiers = 32;

    explicit DBusNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QString serviceName = defaultServiceName,
                                    std::chrono::milliseconds timeout = defaultTimeout);

    void setDelegate(NotificationCenterDelegate* delegate) override;
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<std::optional<bool>> requestAuthorization() override;
    QCoro::Task<bool> add(NotificationRequest request) override;

    // Text with the characters of the servers' body markup (&, <, >) escaped.
    static QString escapedMarkup(const QString& text);

private:
    // A notification we delivered: our identifier, the server that took it
    // (its unique bus name) and the id it gave.
    struct Delivered {
        std::string identifier;
        QString server;
        std::uint32_t notification = 0;
    };

    // The server's capabilities, or nothing when there is no bus or no
    // answer; notes which server answered.
    QCoro::Task<std::optional<QStringList>> capabilities();
    std::uint32_t replacedNotification(const std::string& identifier) const;
    void remember(const std::string& identifier, const QString& server, std::uint32_t notification);

    QDBusConnection connection_;
    QString serviceName_;
    int timeoutMilliseconds_;
    NotificationCenterDelegate* delegate_ = nullptr;
    std::optional<bool> rendersBodyMarkup_;
    QString answeringServer_;         // the unique name behind the service at the last answer
    std::deque<Delivered> delivered_; // oldest first
};

} // namespace torrivane
