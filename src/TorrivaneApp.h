#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>

#include "app/AppModel.h"
#include "app/QtSavePanel.h"
#include "app/Scheduler.h"
#include "app/URLOpener.h"
#include "menubar/WindowControllers.h"
#include "platform/linux/AutostartLoginItem.h"
#include "platform/linux/LinuxApplicationIconSource.h"
#include "platform/linux/LinuxSystemControl.h"
#include "platform/linux/ProcfsRunningApplications.h"

namespace torrivane {

class AppState;
class DBusNotificationCenter;
class StatusItemBackend;
class StatusItemController;
class SystemNotificationService;

// The application: builds every engine, store and service once, on the
// machine's own sources, hands them to the coordinator, puts up the status
// item and, a quarter of a second later, opens onboarding while the terms are
// not accepted. It opens no window of its own. Made once on the main thread,
// after the QApplication and the Linux platform sources, and kept for the run.
class TorrivaneApp {
public:
    static constexpr Scheduler::Duration launchDelay{250'000'000};

    explicit TorrivaneApp(Scheduler& scheduler);
    ~TorrivaneApp();
    TorrivaneApp(const TorrivaneApp&) = delete;
    TorrivaneApp& operator=(const TorrivaneApp&) = delete;

    AppState& appState() const { return *appState_; }
    StatusItemController& statusItemController() const { return *statusItemController_; }

    // The launch-time decision, `launchDelay` after start, on the main thread:
    // onboarding while the terms are not accepted, otherwise nothing.
    static QCoro::Task<> launchTask(QPointer<AppModel> model, Scheduler& scheduler);

private:
    Scheduler& scheduler_;
    LinuxSystemControl systemControl_;
    DesktopURLOpener urlOpener_;
    LinuxApplicationIconSource icons_;
    MenuBarWindowControllerFactory windowControllerFactory_;
    std::unique_ptr<ProcfsRunningApplications> runningApplications_;
    std::unique_ptr<AutostartLoginItem> loginItem_;
    QtSavePanel savePanel_;
    std::unique_ptr<DBusNotificationCenter> notificationCenter_;
    std::unique_ptr<SystemNotificationService> systemNotificationService_;
    std::unique_ptr<AppState> appState_;
    std::unique_ptr<StatusItemBackend> statusItemBackend_;
    std::unique_ptr<StatusItemController> statusItemController_;
};

} // namespace torrivane
