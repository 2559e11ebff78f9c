/*
 * Notifications are sent over D-Bus in two exchanges: the server is first asked for its
 * capabilities, then given the notification itself. The first answer decides whether the body
 * needs escaping and which server's ids are still valid; the second supplies the id that is stored
 * under the caller's identifier. A later request with the same identifier sends that id back, so
 * the server replaces the earlier notification instead of stacking a new one. Both authorization
 * queries are built on the capabilities exchange alone. Failures come back as false or an empty
 * value.
 */
#include "platform/linux/dbus/DBusNotificationCenter.h"

#include <algorithm>

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace torrivane {

namespace {

// The server's urgency levels: 0 low, 1 normal, 2 critical.
uchar urgency(NotificationInterruptionLevel level) {
    switch (level) {
    case NotificationInterruptionLevel::passive:
        return 0;
    case NotificationInterruptionLevel::active:
    case NotificationInterruptionLevel::timeSensitive:
        return 1;
    case NotificationInterruptionLevel::critical:
        return 2;
    }
    // Reached just for a value outside the enumerators, which is then treated as normal urgency.
    return 1;
}

} // namespace

// The timeout is clamped to 1 to 60000 ms before it is narrowed to int, so a huge duration cannot
// overflow. Zero or a negative value becomes 1, which matters because Qt reads -1 as its own
// default timeout.
DBusNotificationCenter::DBusNotificationCenter(QDBusConnection connection, QString serviceName,
                                               std::chrono::milliseconds timeout)
    : connection_(std::move(connection)), serviceName_(std::move(serviceName)),
      timeoutMilliseconds_(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, 60'000))) {}

void DBusNotificationCenter::setDelegate(NotificationCenterDelegate* delegate) {
    delegate_ = delegate;
}

// Works through the text once, character by character, so the ampersands it inserts are not
// escaped again: "a<b & c" becomes "a&lt;b &amp; c".
QString DBusNotificationCenter::escapedMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'&') {
            escaped.append(u"&amp;");
        } else if (character == u'<') {
            escaped.append(u"&lt;");
        } else if (character == u'>') {
            escaped.append(u"&gt;");
        } else {
            escaped.append(character);
        }
    }
    return escaped;
}

// Besides returning the list, a valid answer updates the markup flag and the answering server and
// prunes stored ids, so it must come before a notification is built. A failed call leaves those
// members as they were.
QCoro::Task<std::optional<QStringList>> DBusNotificationCenter::capabilities() {
    if (!connection_.isConnected()) {
        co_return std::nullopt;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    const QDBusPendingCall pending = connection_.asyncCall(call, timeoutMilliseconds_);
    const QDBusMessage reply = co_await pending;
    // The count is tested before front() is called, because taking the front of an empty argument
    // list is undefined.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().front().typeId() != QMetaType::QStringList) {
        co_return std::nullopt;
    }
    QStringList answered = reply.arguments().front().toStringList();
    rendersBodyMarkup_ = answered.contains(QStringLiteral("body-markup"));
    // This is the sender's unique bus name, which changes when another process takes over the
    // well-known name.
    answeringServer_ = reply.service();
    // Ids given by a server that no longer owns the service mean nothing to this one.
    std::erase_if(delivered_, [this](const Delivered& entry) { return entry.server != answeringServer_; });
    co_return answered;
}

QCoro::Task<NotificationAuthorizationStatus> DBusNotificationCenter::authorizationStatus() {
    const auto answered = co_await capabilities();
    co_return answered ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::unknown;
}

QCoro::Task<std::optional<bool>> DBusNotificationCenter::requestAuthorization() {
    // Nobody is asked on this bus: a service that answers may show notifications.
    const auto answered = co_await capabilities();
    co_return answered ? std::optional<bool>(true) : std::nullopt;
}

QCoro::Task<bool> DBusNotificationCenter::add(NotificationRequest request) {
    // Asked before every notification (they are minutes apart): the server
    // may have been replaced since, with other capabilities and other ids.
    if (!co_await capabilities()) {
        co_return false;
    }
    // These defaults apply when no delegate is set; a delegate replaces all of them for this
    // request.
    NotificationPresentationOptions presentation{.banner = true, .list = true, .sound = true, .badge = false};
    if (delegate_ != nullptr) {
        presentation = delegate_->userNotificationCenter(*this, request);
    }
    // Bodies carry names of other programs; a server that renders markup
    // would otherwise take them for markup.
    QString body = QString::fromStdString(request.body);
    if (rendersBodyMarkup_.value_or(false)) {
        body = escapedMarkup(body);
    }
    QVariantMap hints;
    // The urgency hint has to travel as a D-Bus byte, so the uchar is wrapped as it is instead of
    // being widened to int.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency(request.interruptionLevel)));
    // Sound needs the consent of both sides: the request must ask for it and the presentation must
    // allow it.
    hints.insert(QStringLiteral("suppress-sound"), !(request.playsSound && presentation.sound));
    if (!presentation.list) {
        hints.insert(QStringLiteral("transient"), true);
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName, QStringLiteral("Notify"));
    // The order and types of these arguments form the signature of Notify, so the id must stay an
    // unsigned 32-bit value and the timeout a signed one. An id of 0 asks for a new notification,
    // and -1 leaves the expiry to the server.
    call << QString::fromLatin1(applicationName) << replacedNotification(request.identifier) << QString()
         << QString::fromStdString(request.title) << body << QStringList() << hints << qint32{-1};
    if (!connection_.isConnected()) {
        co_return false;
    }
    const QDBusPendingCall pending = connection_.asyncCall(call, timeoutMilliseconds_);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().front().typeId() != QMetaType::UInt) {
        co_return false;
    }
    // The server is taken from this reply, not from the capabilities answer, so the id stays tied
    // to its issuer even if the service changed hands between the two calls.
    remember(request.identifier, reply.service(), reply.arguments().front().toUInt());
    co_return true;
}

std::uint32_t DBusNotificationCenter::replacedNotification(const std::string& identifier) const {
    for (const auto& entry : delivered_) {
        if (entry.identifier == identifier && entry.server == answeringServer_) {
            return entry.notification;
        }
    }
    return 0;
}

void DBusNotificationCenter::remember(const std::string& identifier, const QString& server,
                                      std::uint32_t notification) {
    // Dropping the old entry first keeps one entry per identifier and moves a reused one to the
    // newest end. With 32 identifiers stored, a 33rd pushes out the one least recently delivered.
    std::erase_if(delivered_, [&](const Delivered& entry) { return entry.identifier == identifier; });
    delivered_.push_back({identifier, server, notification});
    while (delivered_.size() > rememberedIdentifiers) {
        delivered_.pop_front();
    }
}

} // namespace torrivane
