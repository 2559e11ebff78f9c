// The notification service when the desktop's notification server misbehaves:
// missing, hanging, vanishing and returning, or answering with wrong types.
// Each call stays asynchronous (the event loop runs while it waits), ends in
// "unavailable", and a server that answers properly again is used again.
#include <atomic>
#include <chrono>
#include <unistd.h>

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/SystemNotificationService.h"
#include "platform/linux/dbus/DBusNotificationCenter.h"

namespace torrivane {
namespace {

// A notification server whose answers a test chooses, on a connection of its
// own that owns `name` while it exists.
class ScriptedNotificationServer final : public QDBusVirtualObject {
public:
    enum class Behaviour { answers, hangs, wrongTypes, wrongCount, errors };

    ScriptedNotificationServer(QString name, Behaviour behaviour)
        : name_(std::move(name)), behaviour_(behaviour),
          connectionName_(QStringLiteral("torrivane-scripted-notifications-%1").arg(++connections)),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        registered_ = connection_.registerVirtualObject(DBusNotificationCenter::objectPath, this) &&
                      connection_.registerService(name_);
    }
    ~ScriptedNotificationServer() override { vanish(); }

    bool isRegistered() const { return registered_; }
    int calls() const { return calls_; }

    // Leaves the bus as a crashing server does: the name goes, calls held are never answered.
    void vanish() {
        if (!connected_) {
            return;
        }
        connected_ = false;
        connection_.unregisterService(name_);
        connection_.unregisterObject(DBusNotificationCenter::objectPath);
        // The last reference must go for the connection to close.
        connection_ = QDBusConnection(QStringLiteral("torrivane-no-connection"));
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        ++calls_;
        const bool capabilities = message.member() == QLatin1String("GetCapabilities");
        QDBusMessage reply;
        switch (behaviour_) {
        case Behaviour::answers:
            reply = capabilities ? message.createReply(QStringList{QStringLiteral("body")})
                                 : message.createReply(QVariant::fromValue(uint{7}));
            break;
        case Behaviour::hangs:
            return true; // taken, never answered
        case Behaviour::wrongTypes:
            reply = capabilities ? message.createReply(QVariant::fromValue(qint32{42}))
                                 : message.createReply(QStringLiteral("seven"));
            break;
        case Behaviour::wrongCount:
            reply = message.createReply(QVariantList{});
            break;
        case Behaviour::errors:
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                             QStringLiteral("out of order"));
            break;
        }
        connection.send(reply);
        return true;
    }

private:
    static inline std::atomic<int> connections{0};
    QString name_;
    Behaviour behaviour_;
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    bool connected_ = true;
    int calls_ = 0;
};

using Behaviour = ScriptedNotificationServer::Behaviour;

ThermalAlert criticalAlert() {
    return ThermalAlert{ThermalAlertKind::critical, "Critical Thermal State", "Cooling is limited.",
                        dateFromSecondsSince1970(1e9)};
}

class NotificationServiceDBusFaultTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs dbus-run-session"; }

    // A name of this test's own, so that tests running side by side never meet.
    QString name() const {
        return QStringLiteral("app.torrivane.test.Faults.p%1.%2")
            .arg(::getpid())
            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // Posts and waits. A call that did not end at once must have handed the
    // event loop back: it keeps running until the answer comes.
    SystemNotificationState post(DBusNotificationCenter& center, bool* waited = nullptr) {
        SystemNotificationService service(center);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(0);
        auto task = service.post(criticalAlert(), true);
        const bool pending = !task.isReady();
        const SystemNotificationState state = QCoro::waitFor(std::move(task));
        if (pending) {
            EXPECT_GT(ticks, 0) << "the event loop ran while the call waited";
        }
        if (waited != nullptr) {
            *waited = pending;
        }
        return state;
    }

    static constexpr std::chrono::milliseconds timeout{150};
};

TEST_F(NotificationServiceDBusFaultTest, AMissingServerIsUnavailable) {
    DBusNotificationCenter center(QDBusConnection::sessionBus(), name(), timeout);
    EXPECT_EQ(post(center), SystemNotificationState::unavailable);
}

TEST_F(NotificationServiceDBusFaultTest, AServerThatMisbehavesIsUnavailableAndNothingIsDelivered) {
    for (const Behaviour behaviour :
         {Behaviour::hangs, Behaviour::wrongTypes, Behaviour::wrongCount, Behaviour::errors}) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        ScriptedNotificationServer server(name(), behaviour);
        ASSERT_TRUE(server.isRegistered());
        DBusNotificationCenter center(QDBusConnection::sessionBus(), name(), timeout);
        bool waited = false;
        EXPECT_EQ(post(center, &waited), SystemNotificationState::unavailable);
        EXPECT_EQ(server.calls(), 1) << "nothing is sent after capabilities that make no sense";
        if (behaviour == Behaviour::hangs) {
            EXPECT_TRUE(waited) << "a server that never answers is waited for without holding the event loop";
        }
    }
}

// The server crashes and comes back (the desktop restarts it): while it is
// gone the service is unavailable, once it is back notifications go out again.
TEST_F(NotificationServiceDBusFaultTest, AServerThatVanishesAndReturnsIsUsedAgain) {
    DBusNotificationCenter center(QDBusConnection::sessionBus(), name(), timeout);
    {
        ScriptedNotificationServer first(name(), Behaviour::answers);
        ASSERT_TRUE(first.isRegistered());
        EXPECT_EQ(post(center), SystemNotificationState::authorized);
        EXPECT_GE(first.calls(), 2); // its capabilities, then the notification
    }
    EXPECT_EQ(post(center), SystemNotificationState::unavailable);

    ScriptedNotificationServer returned(name(), Behaviour::answers);
    ASSERT_TRUE(returned.isRegistered());
    EXPECT_EQ(post(center), SystemNotificationState::authorized);
    EXPECT_GE(returned.calls(), 2);
}

// A server that goes away while it holds our call: the call ends (no waiting
// for the bus's own long default), and its successor is used.
TEST_F(NotificationServiceDBusFaultTest, AServerThatVanishesDuringACallIsUnavailableUntilItReturns) {
    DBusNotificationCenter center(QDBusConnection::sessionBus(), name(), std::chrono::milliseconds(20'000));
    SystemNotificationService service(center);
    auto hanging = std::make_unique<ScriptedNotificationServer>(name(), Behaviour::hangs);
    ASSERT_TRUE(hanging->isRegistered());
    auto task = service.post(criticalAlert(), true);
    ASSERT_FALSE(task.isReady());
    QTimer::singleShot(50, [&] { hanging->vanish(); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(QCoro::waitFor(std::move(task)), SystemNotificationState::unavailable);
    // Not a speed check: without the server's departure ending the call it
    // would run into the 20-second bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    hanging.reset();

    ScriptedNotificationServer returned(name(), Behaviour::answers);
    ASSERT_TRUE(returned.isRegistered());
    EXPECT_EQ(post(center), SystemNotificationState::authorized);
}

} // namespace
} // namespace torrivane
