// The built program on a real X server (Xvfb) with a panel's watcher on its
// session bus: the item goes to the panel, and activating it there opens the
// popover, which a screenshot of the whole screen shows.
#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramHarness.h"

namespace torrivane {
namespace {

using namespace testing;

// A private X server; its display number comes on its standard output once it accepts clients.
class VirtualScreen {
public:
    static constexpr QSize size{1280, 800};

    VirtualScreen() {
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0",
                               QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten", "tcp",
                               "-noreset"});
        waitUntil([&] {
            output_ += server_.readAllStandardOutput();
            return output_.contains('\n') || server_.state() == QProcess::NotRunning;
        });
        if (output_.contains('\n')) {
            display_ = QStringLiteral(":") + QString::fromLatin1(output_.trimmed());
        }
    }
    ~VirtualScreen() {
        server_.terminate();
        server_.waitForFinished(5000);
    }

    // ":N", or empty when the server did not start.
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QByteArray output_;
    QString display_;
};

// A session bus of its own; its address comes on its standard output.
class SessionBus {
public:
    SessionBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        waitUntil([&] {
            output_ += daemon_.readAllStandardOutput();
            return output_.contains('\n') || daemon_.state() == QProcess::NotRunning;
        });
        address_ = QString::fromLatin1(output_.trimmed());
    }
    ~SessionBus() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QByteArray output_;
    QString address_;
};

// The panel's side: takes items and says a host shows them.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit FakeWatcher(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("torrivane-fake-watcher"))) {
        registered_ =
            connection_.registerObject("/StatusNotifierWatcher", this,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
            connection_.registerService("org.kde.StatusNotifierWatcher");
    }
    ~FakeWatcher() override { QDBusConnection::disconnectFromBus(QStringLiteral("torrivane-fake-watcher")); }

    bool isRegistered() const { return registered_; }
    bool hostRegistered() const { return true; }
    QStringList items() const { return registeredItems; }
    int protocolVersion() const { return 0; }
    QDBusConnection& connection() { return connection_; }

    QStringList registeredItems;

public slots:
    void RegisterStatusNotifierItem(const QString& service) { registeredItems.append(service); }

private:
    QDBusConnection connection_;
    bool registered_ = false;
};

// The whole screen as a PNG, grabbed by a small Qt program on that display.
QImage grabScreen(const QString& display, const std::filesystem::path& file) {
    QProcess grabber;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    grabber.setProcessEnvironment(environment);
    grabber.start(QString::fromLatin1(TORRIVANE_SCREEN_GRAB), {QString::fromStdString(file.string())});
    grabber.waitForFinished(int(std::chrono::milliseconds(programDeadline).count()));
    return QImage(QString::fromStdString(file.string()));
}

TEST(DesktopSession, TheItemGoesToThePanelAndActivatingItOpensThePopover) {
    VirtualScreen screen;
    ASSERT_FALSE(screen.display().isEmpty()) << "Xvfb did not start (scripts/install-deps installs it)";
    SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no session bus";
    FakeWatcher watcher(bus.address());
    ASSERT_TRUE(watcher.isRegistered());

    ProgramHome home;
    home.acceptTerms();
    QProcessEnvironment environment = home.environment("xcb");
    environment.insert("DISPLAY", screen.display());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ProgramRun run;
    run.start(QString::fromStdString(programPath().string()), {}, environment);

    ASSERT_TRUE(waitUntil([&] { return !watcher.registeredItems.isEmpty(); })) << run.errorOutput();
    const QString item = watcher.registeredItems.constFirst();
    EXPECT_TRUE(item.startsWith("org.kde.StatusNotifierItem-")) << item.toStdString();

    // The panel reports a click at the top right, where its items are.
    auto activate = QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                                   QStringLiteral("Activate"));
    activate << 1200 << 0;
    watcher.connection().call(activate, QDBus::NoBlock);
    ASSERT_TRUE(run.waitForShown("torrivane::PopoverWindow \"Torrivane\"")) << run.errorOutput();
    // With the panel's item there is no window of our own for the item, and no other window.
    EXPECT_EQ(run.shownWindows(), std::vector<std::string>{"torrivane::PopoverWindow \"Torrivane\""})
        << run.errorOutput();
    const auto popover = run.shownGeometry("torrivane::PopoverWindow");
    ASSERT_TRUE(popover.has_value());
    EXPECT_EQ(popover->width(), 240);
    EXPECT_TRUE(QRect(QPoint(0, 0), VirtualScreen::size).contains(*popover));

    std::filesystem::create_directories(TORRIVANE_SCREENSHOTS_DIR);
    // Shown comes before drawn: on a busy machine the first grab may still
    // find the screen's black where the panel will be.
    QImage shot;
    const auto drawn = [&] {
        shot = grabScreen(screen.display(),
                          std::filesystem::path(TORRIVANE_SCREENSHOTS_DIR) / "program-desktop-popover-open.png");
        return shot.size() == VirtualScreen::size && shot.pixelColor(popover->center()).lightness() > 40;
    };
    waitUntil(drawn);
    ASSERT_EQ(shot.size(), VirtualScreen::size);
    // Xvfb's screen is black; the panel's background is not.
    const QColor inside = shot.pixelColor(popover->center());
    EXPECT_GT(inside.lightness(), 40) << inside.name().toStdString();
    EXPECT_EQ(shot.pixelColor(10, VirtualScreen::size.height() - 10), QColor(Qt::black));

    // The terminal or session leader going away ends the program as cleanly as SIGTERM.
    EXPECT_EQ(run.stop(SIGHUP), 0) << run.errorOutput();
}

} // namespace
} // namespace torrivane

#include "DesktopSessionTest.moc"
