// The notification service against a small notification server of our own on
// the session bus that `make test` starts (dbus-run-session).
#include <atomic>
#include <chrono>
#include <memory>
#include <unistd.h>

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "app/SystemNotificationService.h"
#include "platform/linux/dbus/DBusNotificationCenter.h"

namespace torrivane {
namespace {

// Speaks org.freedesktop.Notifications on a connection of its own, under the
// connection's unique name, so tests running side by side never compete for
// the well-known name. A silent server takes calls and never answers.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call, in the order they arrive on the bus.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // With a `wellKnownName`, the server also owns that name, as a desktop's
    // server owns org.freedesktop.Notifications, until it goes away.
    explicit FakeNotificationServer(QStringList serverCapabilities, bool silent = false, QString wellKnownName = {})
        : capabilities_(std::move(serverCapabilities)), silent_(silent), wellKnownName_(std::move(wellKnownName)),
          connectionName_(QStringLiteral("torrivane-fake-notifications-%1").arg(++connections)),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        // The object is exported before the name is claimed, so whoever sees the name already
        // finds something to answer there. Without a well-known name the export alone decides.
        registered_ =
            connection_.registerObject(DBusNotificationCenter::objectPath, this, QDBusConnection::ExportAllSlots) &&
            (wellKnownName_.isEmpty() || connection_.registerService(wellKnownName_));
    }

    // The name goes first, so that new calls find no owner rather than a missing object.
    // connection_ still holds a reference while this body runs, so the connection itself closes
    // only when the members are destroyed.
    ~FakeNotificationServer() override {
        if (!wellKnownName_.isEmpty()) {
            connection_.unregisterService(wellKnownName_);
        }
        connection_.unregisterObject(DBusNotificationCenter::objectPath);
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    bool isRegistered() const { return connection_.isConnected() && registered_; }
    // This is what a center has to be given as its destination: the bus-assigned unique name
    // unless a well-known one was asked for.
    QString serviceName() const { return wellKnownName_.isEmpty() ? connection_.baseService() : wellKnownName_; }

    // Calls in order of arrival, whoever sent them; a silent server records them too.
    std::vector<Call> calls;
    int capabilityRequests = 0;

public slots:
    // The slot names are the method names on the bus, so they keep the capitals of the
    // notification interface.
    QStringList GetCapabilities() {
        ++capabilityRequests;
        if (silent_) {
            // Tells Qt not to send the return value as a reply; the list returned below is then
            // dropped. The message is kept but never answered, so the caller sees only silence.
            setDelayedReply(true);
            unanswered_.push_back(message());
        }
        return capabilities_;
    }

    // The parameter types form the D-Bus signature the call is matched against, so a changed type
    // here would make Qt reject calls instead of recording them.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        calls.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        if (silent_) {
            setDelayedReply(true);
            unanswered_.push_back(message());
            return 0;
        }
        // A replacement keeps its id, and a new notification gets the next one. The first is
        // therefore 41, and 0 is never handed out, since as replacesId it means "replace nothing".
        return replacesId != 0 ? replacesId : ++lastId_;
    }

private:
    // Qt looks connections up by name within the process, and connecting under a name already in
    // use gives back the existing connection. The counter keeps two servers in one test apart.
    static inline std::atomic<int> connections{0};
    QStringList capabilities_;
    bool silent_;
    QString wellKnownName_;
    // Must stay declared before connection_: members are initialised in this order, and the
    // connection is opened under this name.
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    uint lastId_ = 40;
    std::vector<QDBusMessage> unanswered_;
};

// The title is the same for every kind, so tests can compare the summary without regard to the
// kind.
ThermalAlert alert(ThermalAlertKind kind, double issuedAt, std::string body = "Pressure eased.") {
    return ThermalAlert{kind, "Thermal Pressure Eased", std::move(body), dateFromSecondsSince1970(issuedAt)};
}

class SystemNotificationDBusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs dbus-run-session"; }

    // Each post uses a new service, so whatever has to last from one post to the next, such as the
    // ids for replacing, must live in the center. The wait runs the event loop, which also lets
    // the server in this same thread answer; a blocking call would leave it no chance to.
    SystemNotificationState post(DBusNotificationCenter& center, const ThermalAlert& thermalAlert) {
        SystemNotificationService service(center);
        return QCoro::waitFor(service.post(thermalAlert, true));
    }
};

TEST_F(SystemNotificationDBusTest, SendsTheSummaryBodyAndHintsOfASilentNotification) {
    FakeNotificationServer server({"body"});
    ASSERT_TRUE(server.isRegistered());
    DBusNotificationCenter center(QDBusConnection::sessionBus(), server.serviceName());

    EXPECT_EQ(post(center, alert(ThermalAlertKind::recovery, 1e9)), SystemNotificationState::authorized);
    ASSERT_EQ(server.calls.size(), 1u);
    const auto& call = server.calls.front();
    EXPECT_EQ(call.appName, "Torrivane");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Thermal Pressure Eased");
    EXPECT_EQ(call.body, "Pressure eased.");
    EXPECT_TRUE(call.actions.isEmpty());
    // A timeout of -1 leaves it to the server how long the notification stays up.
    EXPECT_EQ(call.expireTimeout, -1);
    ASSERT_TRUE(call.hints.contains("urgency"));
    // The type is checked apart from the value, because an int holding 1 would convert to the same
    // uchar on the next line yet travel as a different D-Bus type.
    EXPECT_EQ(call.hints.value("urgency").typeId(), QMetaType::UChar) << "urgency is a D-Bus byte";
    EXPECT_EQ(call.hints.value("urgency").value<uchar>(), 1) << "normal urgency";
    EXPECT_EQ(call.hints.value("suppress-sound"), QVariant(true));
    EXPECT_FALSE(call.hints.contains("transient")) << "kept in the list";
}

// A notification is identified by its kind and the whole second it was issued in, with the
// fraction cut off, not rounded. The time ending in .8 shows this: rounded, it would fall into the
// next second, be sent as new, and the third call would replace it.
TEST_F(SystemNotificationDBusTest, SameIdentifierReplacesTheEarlierNotification) {
    FakeNotificationServer server({"body"});
    ASSERT_TRUE(server.isRegistered());
    DBusNotificationCenter center(QDBusConnection::sessionBus(), server.serviceName());

    EXPECT_EQ(post(center, alert(ThermalAlertKind::critical, 1'714'560'000.1)), SystemNotificationState::authorized);
    EXPECT_EQ(post(center, alert(ThermalAlertKind::critical, 1'714'560'000.8)), SystemNotificationState::authorized);
    EXPECT_EQ(post(center, alert(ThermalAlertKind::critical, 1'714'560'001.0)), SystemNotificationState::authorized);
    EXPECT_EQ(post(center, alert(ThermalAlertKind::recovery, 1'714'560'000.5)), SystemNotificationState::authorized);
    ASSERT_EQ(server.calls.size(), 4u);
    EXPECT_EQ(server.calls[0].replacesId, 0u);
    EXPECT_EQ(server.calls[1].replacesId, 41u) << "the first notification's id, same kind and second";
    EXPECT_EQ(server.calls[2].replacesId, 0u) << "the next second is a new notification";
    EXPECT_EQ(server.calls[3].replacesId, 0u) << "another kind is a new notification";
}

// An id only means something to the server that gave it. Both servers here count from 41, so an id
// remembered across the change would overwrite a notification that belongs to someone else.
TEST_F(SystemNotificationDBusTest, AReplacedServerNeverGetsAnIdItDidNotGive) {
    const QString name = QStringLiteral("app.torrivane.test.Notifications.p%1").arg(::getpid());
    // Built before any server owns the name and kept across both of them, as the app's center is
    // when the desktop restarts its server.
    DBusNotificationCenter center(QDBusConnection::sessionBus(), name);
    const ThermalAlert critical = alert(ThermalAlertKind::critical, 1'714'560'000.1);
    {
        FakeNotificationServer first({"body"}, false, name);
        ASSERT_TRUE(first.isRegistered());
        EXPECT_EQ(post(center, critical), SystemNotificationState::authorized);
        ASSERT_EQ(first.calls.size(), 1u);
    }

    // The desktop's server restarted: its ids start again, and another
    // program's notification now holds the id the first server gave us.
    FakeNotificationServer second({"body"}, false, name);
    ASSERT_TRUE(second.isRegistered());
    // Plays the other program by calling Notify directly, past the center, so that the center
    // learns nothing of the id handed out.
    QDBusMessage other = QDBusMessage::createMethodCall(name, DBusNotificationCenter::objectPath,
                                                        DBusNotificationCenter::interfaceName, "Notify");
    // The explicit uint and qint32 matter: the argument types make up the signature, which has to
    // match the server's slot.
    other << QString("Other") << uint{0} << QString() << QString("Mail") << QString("New mail") << QStringList()
          << QVariantMap() << qint32{-1};
    // Waits in the event loop, because the server that must answer runs in this thread. The lambda
    // holds its captures by reference and lives until the end of the full expression, which
    // includes the wait, so they stay valid while the coroutine is suspended.
    const QDBusMessage otherReply = QCoro::waitFor(
        [&]() -> QCoro::Task<QDBusMessage> { co_return co_await QDBusConnection::sessionBus().asyncCall(other); }());
    ASSERT_EQ(otherReply.arguments().value(0).toUInt(), 41u);

    EXPECT_EQ(post(center, critical), SystemNotificationState::authorized);
    EXPECT_EQ(post(center, critical), SystemNotificationState::authorized);
    // The first entry is the other program's call, so the center's two posts are at positions 1
    // and 2.
    ASSERT_EQ(second.calls.size(), 3u);
    EXPECT_EQ(second.calls[1].replacesId, 0u) << "41 is the other program's notification now";
    EXPECT_EQ(second.calls[2].replacesId, 42u) << "the new server's own id still replaces";
}

// Whether to escape depends on the server's "body-markup" capability, so the same body goes to one
// server with it and one without. Escaping for both would show literal entities on the plain one;
// escaping for neither would let a process name act as markup.
TEST_F(SystemNotificationDBusTest, NamesFromOtherProgramsAreEscapedWhereTheServerRendersMarkup) {
    const std::string body = "<b>R&D</b> tool is the main CPU load right now.";
    FakeNotificationServer markupServer({"body", "body-markup"});
    FakeNotificationServer plainServer({"body"});
    ASSERT_TRUE(markupServer.isRegistered() && plainServer.isRegistered());
    DBusNotificationCenter markupCenter(QDBusConnection::sessionBus(), markupServer.serviceName());
    DBusNotificationCenter plainCenter(QDBusConnection::sessionBus(), plainServer.serviceName());

    EXPECT_EQ(post(markupCenter, alert(ThermalAlertKind::critical, 1e9, body)), SystemNotificationState::authorized);
    EXPECT_EQ(post(plainCenter, alert(ThermalAlertKind::critical, 1e9, body)), SystemNotificationState::authorized);
    ASSERT_EQ(markupServer.calls.size(), 1u);
    ASSERT_EQ(plainServer.calls.size(), 1u);
    EXPECT_EQ(markupServer.calls.front().body, "&lt;b&gt;R&amp;D&lt;/b&gt; tool is the main CPU load right now.");
    EXPECT_EQ(plainServer.calls.front().body, QString::fromStdString(body)) << "plain servers show text as it is";
    EXPECT_EQ(markupServer.calls.front().summary, "Thermal Pressure Eased");
}

// Being answered is what counts as authorized. Neither asking for the state nor requesting
// authorization may put a notification on the screen, hence the empty call list.
TEST_F(SystemNotificationDBusTest, AnAnsweringServiceIsAuthorized) {
    FakeNotificationServer server({"body"});
    ASSERT_TRUE(server.isRegistered());
    DBusNotificationCenter center(QDBusConnection::sessionBus(), server.serviceName());
    SystemNotificationService service(center);
    EXPECT_EQ(QCoro::waitFor(service.currentAuthorizationState(true)), SystemNotificationState::authorized);
    EXPECT_EQ(QCoro::waitFor(service.requestAuthorizationIfNeeded(true)), SystemNotificationState::authorized);
    EXPECT_TRUE(server.calls.empty());
}

// Two different failures end in the same state: a working bus on which nobody owns the name, and a
// connection that was never established.
TEST_F(SystemNotificationDBusTest, NoServiceOrNoBusIsUnavailable) {
    DBusNotificationCenter noService(QDBusConnection::sessionBus(),
                                     QStringLiteral("app.torrivane.test.NobodyOwnsThisName"));
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/torrivane-test-bus"), QStringLiteral("torrivane-no-bus"));
    ASSERT_FALSE(noBus.isConnected());
    DBusNotificationCenter withoutBus(noBus);

    for (DBusNotificationCenter* center : {&noService, &withoutBus}) {
        SystemNotificationService service(*center);
        EXPECT_EQ(QCoro::waitFor(service.currentAuthorizationState(true)), SystemNotificationState::unavailable);
        EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::critical, 1e9), true)),
                  SystemNotificationState::unavailable);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("torrivane-no-bus"));
}

TEST_F(SystemNotificationDBusTest, AServiceThatNeverAnswersIsUnavailableAfterTheBoundedWait) {
    FakeNotificationServer server({"body"}, true);
    ASSERT_TRUE(server.isRegistered());
    // Short enough that both silent calls together take about 0.3 seconds.
    const std::chrono::milliseconds timeout{150};
    DBusNotificationCenter center(QDBusConnection::sessionBus(), server.serviceName(), timeout);
    SystemNotificationService service(center);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(QCoro::waitFor(service.currentAuthorizationState(true)), SystemNotificationState::unavailable);
    EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::critical, 1e9), true)),
              SystemNotificationState::unavailable);
    // Not a speed check: without the bound each call would wait for the bus's
    // own 25-second default.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // The state query and the post each ask once. A failed answer is not remembered, so a server
    // that recovers is noticed at the next call.
    EXPECT_EQ(server.capabilityRequests, 2);
    EXPECT_TRUE(server.calls.empty()) << "nothing is sent to a service that did not answer";
}

} // namespace
} // namespace torrivane

#include "SystemNotificationDBusTest.moc"
