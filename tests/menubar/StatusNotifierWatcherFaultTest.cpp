// The panel item when the desktop's status-item watcher misbehaves: it
// answers with wrong types or errors, or takes the registration and never
// answers, then goes away and a working watcher takes its place.
#include <unistd.h>

#include <atomic>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/linux/dbus/StatusNotifierItem.h"

namespace torrivane {
namespace {

QString faultWatcherName() {
    return QStringLiteral("app.torrivane.test.FaultWatcher.p%1").arg(::getpid());
}

// A watcher whose answers a test chooses, on a connection of its own that
// owns the watcher's name while it exists.
class ScriptedWatcher final : public QDBusVirtualObject {
public:
    enum class Behaviour { answers, wrongTypes, errors, hangs };

    explicit ScriptedWatcher(Behaviour behaviour)
        : behaviour_(behaviour), connectionName_(QStringLiteral("torrivane-scripted-watcher-%1").arg(++connections)),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        registered_ = connection_.registerVirtualObject(StatusNotifierItem::watcherPath, this) &&
                      connection_.registerService(faultWatcherName());
    }
    ~ScriptedWatcher() override {
        connection_.unregisterService(faultWatcherName());
        connection_.unregisterObject(StatusNotifierItem::watcherPath);
        // The last reference must go for the connection to close.
        connection_ = QDBusConnection(QStringLiteral("torrivane-no-connection"));
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    bool isRegistered() const { return registered_; }
    QStringList items;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const bool registration = message.member() == QLatin1String("RegisterStatusNotifierItem");
        if (registration) {
            items.append(message.arguments().value(0).toString());
        }
        switch (behaviour_) {
        case Behaviour::answers:
            connection.send(registration ? message.createReply()
                                         : message.createReply(QVariant::fromValue(QDBusVariant(true))));
            break;
        case Behaviour::wrongTypes:
            connection.send(message.createReply(QVariantList{QStringLiteral("yes"), 42}));
            break;
        case Behaviour::errors:
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("out of order")));
            break;
        case Behaviour::hangs:
            break; // taken, never answered
        }
        return true;
    }

private:
    static inline std::atomic<int> connections{0};
    Behaviour behaviour_;
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
};

using Behaviour = ScriptedWatcher::Behaviour;

class StatusNotifierWatcherFaultTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs dbus-run-session"; }
};

// Whatever a broken watcher answers, the item stays on the bus and registers
// with the working watcher that replaces it.
TEST_F(StatusNotifierWatcherFaultTest, TheItemRegistersWithTheWatcherThatReplacesABrokenOne) {
    for (const Behaviour behaviour : {Behaviour::wrongTypes, Behaviour::errors, Behaviour::hangs}) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        auto broken = std::make_unique<ScriptedWatcher>(behaviour);
        ASSERT_TRUE(broken->isRegistered());
        if (behaviour != Behaviour::hangs) {
            // A watcher that does not say whether a host shows items is taken at its word.
            EXPECT_TRUE(StatusNotifierItem::watcherAvailable(QDBusConnection::sessionBus(), faultWatcherName()));
        }
        StatusNotifierItem item(QDBusConnection::sessionBus(), faultWatcherName());
        ASSERT_TRUE(item.isExported());
        QTRY_COMPARE_WITH_TIMEOUT(broken->items.size(), 1, 5000);
        QTest::qWait(20);
        // A reply counts whatever it carries (the call returns nothing); an error or no answer does not.
        const int registrations = behaviour == Behaviour::wrongTypes ? 1 : 0;
        EXPECT_EQ(item.registrations(), registrations);

        broken.reset();
        QTest::qWait(20);
        ScriptedWatcher working(Behaviour::answers);
        ASSERT_TRUE(working.isRegistered());
        QTRY_COMPARE_WITH_TIMEOUT(item.registrations(), registrations + 1, 5000);
        EXPECT_EQ(working.items, QStringList{item.serviceName()});
    }
}

} // namespace
} // namespace torrivane
