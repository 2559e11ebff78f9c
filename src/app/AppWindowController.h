#pragma once

#include <QObject>

namespace torrivane {

class AppModel;

// One of the two windows the coordinator owns while it is open (onboarding,
// settings). The menu bar implements it; tests use a fake.
class AppWindowController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppWindowController() override = default;

    // Centres the window, brings it above other windows and gives it focus;
    // asked again, it raises and refocuses the same window.
    virtual void show() = 0;
    // Closes the window; `windowClosed` follows.
    virtual void close() = 0;

signals:
    // Emitted when the window has closed (by the user or by `close`). The
    // coordinator then drops the controller with deleteLater, never inside
    // the window's own close handling.
    void windowClosed();
};

// Builds the window controllers and applies the application-wide window policy.
class AppWindowControllerFactory {
public:
    virtual ~AppWindowControllerFactory() = default;

    // A new controller and a fresh window on its initial view state, owned by
    // the caller. The model is held weakly.
    virtual AppWindowController* makeOnboardingWindowController(AppModel& model) = 0;
    virtual AppWindowController* makeSettingsWindowController(AppModel& model) = 0;

    // The activation policy: a regular application shows its windows in the
    // taskbar; an accessory one keeps them out of it.
    virtual void setShowsInTaskbar(bool shown) = 0;
};

} // namespace torrivane
