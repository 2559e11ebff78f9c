// The program: a QApplication with no main window that lives in the desktop's
// panel until the user quits it, the session ends or it is asked to stop.
#include <optional>

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include "StartupFailureHandler.h"
#include "TerminationSignals.h"
#include "TorrivaneApp.h"
#include "WindowTrace.h"
#include "app/QtScheduler.h"
#include "platform/ProcessMemory.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char* argv[]) {
    using namespace torrivane;

    // First of all: every allocation after follows these rules, and
    // everything after reads the machine through these sources.
    tuneProcessMemory();
    installLinuxPlatform();

    std::optional<StartupFailureHandler> startupFailure(std::in_place);
    QApplication application(argc, argv);
    startupFailure.reset();

    QApplication::setApplicationName(QStringLiteral("Torrivane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("torrivane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("torrivane")));
    // The status item keeps the program running with every window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    // A stop request ends the event loop; the stores write atomically and
    // their pending writes finish before the program exits.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &application, &QCoreApplication::quit);
    // Launch at login is the autostart entry's job: a session that restores
    // programs must not start a second one next to it.
    QObject::connect(&application, &QGuiApplication::saveStateRequest, &application,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });

    std::optional<WindowTrace> windowTrace;
    if (WindowTrace::isRequested()) {
        application.installEventFilter(&windowTrace.emplace());
    }

    TorrivaneApp app(QtScheduler::shared());
    return QApplication::exec();
}
