// The panel item against a small watcher of our own on the session bus that
// `make test` starts (dbus-run-session), driven by the real controller.
#include <unistd.h>

#include <atomic>
#include <memory>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "StatusItemTestSupport.h"
#include "menubar/PopoverWindow.h"
#include "menubar/StatusButtonRenderer.h"
#include "menubar/StatusItemBackends.h"
#include "menubar/StatusItemWindow.h"
#include "platform/linux/dbus/StatusNotifierItem.h"

namespace torrivane {
namespace {

using testing::snapshotAt;

// Qt looks connections up by name and returns the existing one for a name in use, so every
// connection needs a new number to be separate.
int nextConnection() {
    static std::atomic<int> connections{0};
    return ++connections;
}

// A bus connection of its own, closed with the object.
class OwnConnection {
public:
    OwnConnection()
        : name_(QStringLiteral("torrivane-sni-test-%1").arg(nextConnection())),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}
    ~OwnConnection() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& get() { return connection_; }

private:
    // Must stay above connection_: members are initialised in order of declaration, and the
    // connection is opened with this name.
    QString name_;
    QDBusConnection connection_;
};

// The watcher's well-known name, one per test process, so tests running side
// by side never meet.
QString watcherName() {
    // The "p" before the process id is needed because no part of a well-known bus name may begin
    // with a digit.
    return QStringLiteral("app.torrivane.test.Watcher.p%1").arg(::getpid());
}

// Plays the desktop's watcher: it takes registrations, lists them, and says whether a host is
// present to draw them. The class info sets the interface name under which Qt exports the slots
// and properties.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit FakeWatcher(bool host = true) : host_(host) {
        // The object is exported before the name is claimed, so whoever sees the name appear can
        // call the object at once. If either step fails, registered_ is false.
        registered_ =
            connection_.get().registerObject(StatusNotifierItem::watcherPath, this,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
            connection_.get().registerService(watcherName());
    }
    ~FakeWatcher() override {
        // The name goes first here, so nobody finds it pointing at a missing object.
        connection_.get().unregisterService(watcherName());
        connection_.get().unregisterObject(StatusNotifierItem::watcherPath);
    }

    bool isRegistered() const { return registered_; }
    bool hostRegistered() const { return host_; }
    QStringList items() const { return registeredItems; }
    int protocolVersion() const { return 0; }

    QStringList registeredItems;

public slots:
    // The slot's name is also the D-Bus method name, so renaming it would break the registration
    // call.
    void RegisterStatusNotifierItem(const QString& service) { registeredItems.append(service); }

private:
    OwnConnection connection_;
    bool host_;
    bool registered_ = false;
};

// Receives the item's change signals on a client connection.
class SignalRecorder : public QObject {
    Q_OBJECT

public:
    int newIcon = 0;
    int newToolTip = 0;
    QStringList statuses;
    QStringList labels;

public slots:
    void onNewIcon() { ++newIcon; }
    void onNewToolTip() { ++newToolTip; }
    void onNewStatus(const QString& status) { statuses.append(status); }
    // The signal carries the label and a guide text. The slot takes both to match its signature
    // and keeps the label.
    void onNewLabel(const QString& label, const QString&) { labels.append(label); }
};

class StatusNotifierItemTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. The types must be registered before any picture or
    // tool tip is read from a reply.
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs dbus-run-session";
        registerStatusNotifierTypes();
    }

    // Reads all properties of the item over the bus, as a panel would, and not from the object in
    // memory.
    QVariantMap properties(const QString& service) {
        auto request =
            QDBusMessage::createMethodCall(service, StatusNotifierItem::objectPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        request << QString::fromLatin1(StatusNotifierItem::itemInterface);
        // The item answers on this same thread. BlockWithGui keeps the event loop running during
        // the wait; a plain blocking call would starve the item until the 5 second limit.
        const QDBusMessage reply = client.get().call(request, QDBus::BlockWithGui, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An error or an empty reply has been reported above; returning an empty map avoids
        // reading the first element of an empty list.
        if (reply.arguments().isEmpty()) {
            return {};
        }
        QVariantMap map;
        // The dictionary arrives still marshalled and has to be streamed out of its argument.
        reply.arguments().constFirst().value<QDBusArgument>() >> map;
        return map;
    }

    // Calls a method of the item as a panel would. It returns once the reply is there, and
    // anything other than a normal reply fails the test.
    void call(const QString& service, const QString& method, QVariantList arguments) {
        auto request = QDBusMessage::createMethodCall(service, StatusNotifierItem::objectPath,
                                                      StatusNotifierItem::itemInterface, method);
        request.setArguments(arguments);
        const QDBusMessage reply = client.get().call(request, QDBus::BlockWithGui, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Separate from the item's connection, so calls and signals really pass through the bus.
    OwnConnection client;
};

// Gives the D-Bus type of a received value. Structures and arrays of them arrive still marshalled
// and carry their own signature; simple values are already Qt types, so their signature is looked
// up by meta type.
QString signature(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return value.value<QDBusArgument>().currentSignature();
    }
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndPublishesEveryPropertyWithItsType) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.isRegistered());
    OwnConnection itemConnection;
    StatusNotifierItem item(itemConnection.get(), watcherName());
    ASSERT_TRUE(item.isExported());
    testing::StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::serious);
    // Built directly on the item in place of harness.start(), so the buttons go to the bus and the
    // harness supplies just the model and the clock.
    StatusItemController controller(harness.model, harness.scheduler, item);
    harness.settle();

    // Registration crosses the bus, so the check is repeated while events are processed, for up to
    // 5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registeredItems, QStringList{item.serviceName()}, 5000);
    EXPECT_TRUE(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid())));

    const QVariantMap map = properties(item.serviceName());
    // D-Bus signatures: s is a string, i an int, b a bool and o an object path. a(iiay) is an
    // array of pictures, each with width, height and bytes. The tool tip is a structure with such
    // an array inside.
    const std::pair<const char*, const char*> types[] = {
        {"Category", "s"},
        {"Id", "s"},
        {"Title", "s"},
        {"Status", "s"},
        {"WindowId", "i"},
        {"IconName", "s"},
        {"IconPixmap", "a(iiay)"},
        {"OverlayIconName", "s"},
        {"AttentionIconName", "s"},
        {"AttentionIconPixmap", "a(iiay)"},
        {"ToolTip", "(sa(iiay)ss)"},
        {"ItemIsMenu", "b"},
        {"Menu", "o"},
        {"XAyatanaLabel", "s"},
        {"XAyatanaLabelGuide", "s"},
    };
    for (auto [name, type] : types) {
        // Fatal, because a missing property would give an invalid value whose signature means
        // nothing.
        ASSERT_TRUE(map.contains(name)) << name;
        EXPECT_EQ(signature(map.value(name)), type) << name;
    }
    EXPECT_EQ(map.value("Id").toString(), "torrivane");
    EXPECT_EQ(map.value("Title").toString(), "Torrivane");
    EXPECT_EQ(map.value("Category").toString(), "Hardware");
    EXPECT_EQ(map.value("Status").toString(), "Active");
    EXPECT_EQ(map.value("ItemIsMenu").toBool(), false);
    EXPECT_EQ(map.value("XAyatanaLabel").toString(), "Serious");
    StatusNotifierToolTip toolTip;
    map.value("ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.title, "Torrivane - Serious");

    // The pictures: 22 and 44 pixels, four bytes per pixel, A R G B.
    StatusNotifierPixmaps pixmaps;
    map.value("IconPixmap").value<QDBusArgument>() >> pixmaps;
    ASSERT_EQ(pixmaps.size(), 2);
    const auto expected = StatusButtonRenderer::imagePixmaps(StatusItemImage::serious, QColor(30, 30, 30));
    for (int index = 0; index < 2; ++index) {
        const auto& pixmap = pixmaps[index];
        EXPECT_EQ(pixmap.width, index == 0 ? 22 : 44);
        EXPECT_EQ(pixmap.height, pixmap.width);
        ASSERT_EQ(pixmap.bytes.size(), pixmap.width * pixmap.height * 4);
        int opaque = 0;
        for (int pixel = 0; pixel < pixmap.width * pixmap.height; ++pixel) {
            // Read as unsigned, since plain char may be signed and a byte of 254 would then
            // compare as -2.
            const auto* bytes = reinterpret_cast<const unsigned char*>(pixmap.bytes.constData()) + 4 * pixel;
            const std::uint32_t argb = expected[std::size_t(index)].argb[std::size_t(pixel)];
            // The alpha byte must come first on every machine. An opaque serious pixel is
            // 0xFFFE6361 and goes out as FF FE 63 61; copying the integers on a little-endian
            // machine would send 61 63 FE FF.
            ASSERT_EQ(bytes[0], argb >> 24) << pixel;
            ASSERT_EQ(bytes[1], (argb >> 16) & 0xFF) << pixel;
            ASSERT_EQ(bytes[2], (argb >> 8) & 0xFF) << pixel;
            ASSERT_EQ(bytes[3], argb & 0xFF) << pixel;
            // Only fully covered pixels are compared with the band colour; more than 20 are
            // required, so an empty picture cannot pass.
            if (bytes[0] == 0xFF) {
                ++opaque;
                EXPECT_EQ(bytes[1], 254);
                EXPECT_EQ(bytes[2], 99);
                EXPECT_EQ(bytes[3], 97);
            }
        }
        EXPECT_GT(opaque, 20);
    }
}

TEST_F(StatusNotifierItemTest, SignalsANewStateAndOpensThePopoverWhereClicked) {
    FakeWatcher watcher;
    OwnConnection itemConnection;
    StatusNotifierItem item(itemConnection.get(), watcherName());
    testing::StatusItemHarness harness;
    // In this mode a normal band has no label, so "Critical" is the first label the recorder can
    // receive.
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::compactAlertOnly;
    StatusItemController::Options options;
    options.terminate = [] {};
    StatusItemController controller(harness.model, harness.scheduler, item, options);
    // Lets the item finish its first state before anyone subscribes, so signals from the start are
    // not counted.
    harness.settle();

    SignalRecorder recorder;
    const QString service = item.serviceName();
    const QString path = StatusNotifierItem::objectPath;
    const QString interface = StatusNotifierItem::itemInterface;
    ASSERT_TRUE(client.get().connect(service, path, interface, "NewIcon", &recorder, SLOT(onNewIcon())));
    ASSERT_TRUE(client.get().connect(service, path, interface, "NewToolTip", &recorder, SLOT(onNewToolTip())));
    ASSERT_TRUE(client.get().connect(service, path, interface, "NewStatus", &recorder, SLOT(onNewStatus(QString))));
    ASSERT_TRUE(client.get().connect(service, path, interface, "XAyatanaNewLabel", &recorder,
                                     SLOT(onNewLabel(QString, QString))));
    // The subscriptions reach the bus before anything changes.
    properties(service);

    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::critical));
    harness.settle();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.labels, QStringList{"Critical"}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.statuses, QStringList{"NeedsAttention"}, 5000);
    // The fade in hands the item several buttons, yet the icon and the tool tip are each signalled
    // once, because they changed once.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.newIcon == 1 && recorder.newToolTip == 1, 5000);
    EXPECT_EQ(properties(service).value("XAyatanaLabel").toString(), "Critical");

    // A fade step changes nothing a host sees: no signals.
    harness.model.publishThermalSnapshot(snapshotAt(ThermalBand::critical, 80.0));
    harness.settle();
    // There is no event to wait for when nothing should happen, so a short real wait gives stray
    // signals time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(recorder.newIcon, 1);
    EXPECT_EQ(recorder.labels.size(), 1);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint click(available.left() + 300, available.top() + 10);
    call(service, "Activate", {click.x(), click.y()});
    QTRY_VERIFY_WITH_TIMEOUT(controller.isPopoverShown(), 5000);
    // The popover is 240 wide and centred on the click. A click 300 from the left edge puts its
    // left side at 180, so the left edge of the screen does not shift it.
    EXPECT_EQ(controller.popover().geometry().topLeft(), QPoint(click.x() - 120, click.y() + PopoverWindow::gap));
    // The secondary click toggles like the first one, so here it closes the popover.
    call(service, "SecondaryActivate", {click.x(), click.y()});
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isPopoverShown(), 5000);
}

TEST_F(StatusNotifierItemTest, RegistersAgainWhenTheWatcherRestarts) {
    auto watcher = std::make_unique<FakeWatcher>();
    OwnConnection itemConnection;
    StatusNotifierItem item(itemConnection.get(), watcherName());
    QTRY_COMPARE_WITH_TIMEOUT(watcher->registeredItems.size(), 1, 5000);
    // Destroying the watcher gives up its name on the bus, which is what the item sees when a
    // panel quits.
    watcher.reset();
    // Lets the item handle the loss before the name comes back.
    QTest::qWait(20);
    watcher = std::make_unique<FakeWatcher>();
    ASSERT_TRUE(watcher->isRegistered());
    // The new watcher starts with an empty list, so this entry can only come from a second
    // registration.
    QTRY_COMPARE_WITH_TIMEOUT(watcher->registeredItems, QStringList{item.serviceName()}, 5000);
    // One registration for each time the watcher appeared, without repeats.
    EXPECT_EQ(item.registrations(), 2);
}

TEST_F(StatusNotifierItemTest, WithoutAWatcherTheWindowOfOurOwnShowsTheButton) {
    {
        // The watcher lives only inside this block; leaving it releases the name for the next one.
        FakeWatcher watcher;
        EXPECT_TRUE(StatusNotifierItem::watcherAvailable(client.get(), watcherName()));
        // With a watcher and a host present, the factory must pick the panel item.
        auto backend = makeStatusItemBackend(client.get(), watcherName());
        EXPECT_NE(dynamic_cast<StatusNotifierItem*>(backend.get()), nullptr);
    }
    {
        FakeWatcher hostless(false);
        EXPECT_FALSE(StatusNotifierItem::watcherAvailable(client.get(), watcherName()))
            << "a watcher without a host shows nothing";
    }
    QTest::qWait(20);
    EXPECT_FALSE(StatusNotifierItem::watcherAvailable(client.get(), watcherName()));
    // Nothing listens on this path, so the connection object exists but is not connected. Both the
    // check and the factory have to cope with that.
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/torrivane-test-bus"), QStringLiteral("torrivane-sni-no-bus"));
    EXPECT_FALSE(StatusNotifierItem::watcherAvailable(noBus, watcherName()));
    auto fallback = makeStatusItemBackend(noBus, watcherName());
    QDBusConnection::disconnectFromBus(QStringLiteral("torrivane-sni-no-bus"));
    // A plain view of the window; fallback still owns it and has to outlive every use below.
    auto* window = dynamic_cast<StatusItemWindow*>(fallback.get());
    ASSERT_NE(window, nullptr);

    // At the top right of the primary screen, drawing the button; a click opens the popover under it.
    testing::StatusItemHarness harness;
    harness.model.settings_.menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    harness.model.thermalSnapshot_ = snapshotAt(ThermalBand::fair);
    StatusItemController::Options options;
    options.terminate = [] {};
    // Declared after the window and the harness, so it is destroyed before the things it refers
    // to.
    StatusItemController controller(harness.model, harness.scheduler, *window, options);
    harness.settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->geometry().topRight(), available.topRight());
    EXPECT_EQ(window->shownButton().label, "Fair");
    EXPECT_EQ(window->toolTip(), "Torrivane - Fair");

    // A real click on the window, so the window's own mouse handling reaches the controller rather
    // than a direct call.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(controller.isPopoverShown());
    const QRect popover = controller.popover().geometry();
    // QRect::bottom() is top + height - 1, so the 1 leads to the first row below the window, and
    // the gap is added after that.
    EXPECT_EQ(popover.top(), window->frameGeometry().bottom() + 1 + PopoverWindow::gap);
    // Centred under a window in the corner, the 240 wide popover would stick out on the right, so
    // it is moved back until the right edges meet.
    EXPECT_EQ(popover.right(), available.right()) << "kept on the screen";
    // A click on the window again closes it; a later one opens it.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(controller.isPopoverShown());
    harness.scheduler.advance(std::chrono::seconds(1));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(controller.isPopoverShown());

    // Its width follows the label.
    const int wide = window->width();
    harness.model.setMenuBarInfoMode(MenuBarInfoMode::none);
    // The old label fades out first, and the width shrinks only once the fade has ended.
    harness.settle();
    EXPECT_LT(window->width(), wide);
    EXPECT_EQ(window->width(), StatusButtonRenderer::fixedLength + 2 * StatusItemWindow::padding);
    // The right edge stays fixed: a narrower window must also move right by the width it lost.
    EXPECT_EQ(window->geometry().topRight(), available.topRight());
}

} // namespace
} // namespace torrivane

#include "StatusNotifierItemTest.moc"
