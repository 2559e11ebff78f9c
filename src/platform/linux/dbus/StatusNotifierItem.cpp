/*
 * A status item is published on the bus and its state is kept in step with the button the program
 * hands over. Construction exports the object through its adaptor and then announces it to the
 * watcher, again each time the watcher service appears. Each applied button is compared with the
 * previous one, and signals go out for the parts that changed; the adaptor relays them to the
 * panel, which reads the new values back from here. Clicks travel the other way, from the adaptor
 * to the activation handler.
 */
#include "platform/linux/dbus/StatusNotifierItem.h"

#include <unistd.h>

#include <atomic>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "platform/linux/dbus/StatusNotifierItemAdaptor.h"

namespace torrivane {
namespace {

constexpr int availabilityTimeoutMilliseconds = 1000;

// The process id separates programs and the counter separates items within one, so the first item
// of process 4321 ends in "-4321-1". The atomic increment keeps names distinct across threads.
QString nextServiceName() {
    static std::atomic<int> items{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++items);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection connection, QString watcherService)
    : connection_(std::move(connection)), watcherService_(std::move(watcherService)), serviceName_(nextServiceName()) {
    registerStatusNotifierTypes();
    // The item is the adaptor's QObject parent and deletes it; ExportAdaptors below is what puts
    // the adaptor's interface on the bus.
    new StatusNotifierItemAdaptor(this);
    if (!connection_.isConnected()) {
        return;
    }
    exported_ = connection_.registerService(serviceName_) &&
                connection_.registerObject(objectPath, this, QDBusConnection::ExportAdaptors);
    if (!exported_) {
        return;
    }
    // A watcher that starts later (or again, after a crash of the panel)
    // knows nothing of the item until it registers once more.
    watcher_ = new QDBusServiceWatcher(watcherService_, connection_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    // The service watcher reports new registrations, not a service that is already running, so
    // that case needs this direct call. Connecting first means a watcher that starts in between is
    // not missed.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (exported_) {
        connection_.unregisterObject(objectPath);
        connection_.unregisterService(serviceName_);
    }
}

// Requires a connected bus and an owner for the watcher name, then asks whether a host is present.
// This blocks the caller, for up to a second on the last question.
bool StatusNotifierItem::watcherAvailable(QDBusConnection connection, const QString& watcherService) {
    if (!connection.isConnected() || !connection.interface()) {
        return false;
    }
    const auto owner = connection.interface()->isServiceRegistered(watcherService);
    if (!owner.isValid() || !owner.value()) {
        return false;
    }
    // A watcher without a host to show items would hide the item.
    auto request = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    request << QString::fromLatin1(watcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
    // BlockWithGui keeps processing events while it waits, so other handlers of the program may
    // run before this returns.
    const QDBusMessage reply = connection.call(request, QDBus::BlockWithGui, availabilityTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return true; // a watcher that does not say is taken at its word
    }
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    // Only an explicit false counts as no host; an answer of another type is treated like a
    // missing one.
    return value.typeId() != QMetaType::Bool || value.toBool();
}

// Sends the request without blocking and counts a success when the reply arrives. An error changes
// nothing here, and the next start of the watcher brings another attempt.
void StatusNotifierItem::registerWithWatcher() {
    auto request = QDBusMessage::createMethodCall(watcherService_, watcherPath, watcherInterface,
                                                  QStringLiteral("RegisterStatusNotifierItem"));
    request << serviceName_;
    // Parented to the item, so a call still pending when the item is destroyed goes with it and
    // its callback does not run.
    auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(request), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (!call->isError()) {
            ++registrations_;
            emit registered();
        }
    });
}

// Shifting out the bytes from the top gives the same order on any host: the pixel 0x80FF0010
// becomes 80 FF 00 10, that is alpha, red, green, blue.
StatusNotifierPixmap StatusNotifierItem::networkOrderPixmap(const StatusItemPixmap& pixmap) {
    StatusNotifierPixmap result{pixmap.width, pixmap.height, {}};
    result.bytes.reserve(qsizetype(pixmap.argb.size() * 4));
    for (const auto pixel : pixmap.argb) {
        result.bytes.append(char((pixel >> 24) & 0xFF));
        result.bytes.append(char((pixel >> 16) & 0xFF));
        result.bytes.append(char((pixel >> 8) & 0xFF));
        result.bytes.append(char(pixel & 0xFF));
    }
    return result;
}

QString StatusNotifierItem::status() const {
    return button_.image == StatusItemImage::critical ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

QString StatusNotifierItem::toolTipTitle() const {
    return QString::fromStdString(button_.toolTip);
}

// A button of fixed width publishes an empty label, so switching variableLength off also counts as
// a label change.
QString StatusNotifierItem::label() const {
    return button_.variableLength ? QString::fromStdString(button_.label) : QString();
}

void StatusNotifierItem::apply(const StatusItemButton& button) {
    const bool first = !applied_;
    // Status and label are computed from the stored button, so the old values must be captured
    // before it is overwritten.
    const QString previousStatus = status();
    const QString previousLabel = label();
    const bool iconChanges = first || button.imagePixmaps != button_.imagePixmaps;
    const bool toolTipChanges = first || button.toolTip != button_.toolTip;
    button_ = button;
    applied_ = true;
    // The pictures are converted before the signal goes out, because a panel that reacts to it
    // reads them back. The first call emits all four signals even if the button equals the default
    // one.
    if (iconChanges) {
        pixmaps_.clear();
        for (const auto& pixmap : button_.imagePixmaps) {
            pixmaps_.append(networkOrderPixmap(pixmap));
        }
        emit iconChanged();
    }
    if (toolTipChanges) {
        emit toolTipChanged();
    }
    if (first || status() != previousStatus) {
        emit statusChanged(status());
    }
    if (first || label() != previousLabel) {
        emit labelChanged(label(), label());
    }
}

void StatusNotifierItem::setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) {
    activationHandler_ = std::move(handler);
}

void StatusNotifierItem::activate(int x, int y) {
    if (activationHandler_) {
        // The panel supplies a point and no size, so the last two anchor values are 0.
        activationHandler_({x, y, 0, 0});
    }
}

} // namespace torrivane
