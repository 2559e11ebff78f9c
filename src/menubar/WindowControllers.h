#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QSize>

#include "app/AppModel.h"
#include "app/AppWindowController.h"
#include "app/Scheduler.h"

namespace torrivane {

class ApplicationIconSource;
class FloatingWindow;

// What the two window controllers share: a floating window built at once,
// shown centred and focused, raised and refocused when asked again. When the
// window closes the controller reports `windowClosed`, after the close is
// over, so the coordinator can drop it; once the coordinator is gone a close
// reports nothing and the window's views are taken down with it.
class FloatingWindowController : public AppWindowController {
    Q_OBJECT

public:
    ~FloatingWindowController() override;

    void show() override;
    void close() override;

    FloatingWindow& window() const { return *window_; }

protected:
    FloatingWindowController(AppModel& model, Scheduler& scheduler, const QString& title, QSize size,
                             bool showsInTaskbar);

    AppModel* model() const { return model_; }

private:
    void windowDidClose();
    void refocus();

    QPointer<AppModel> model_;
    Scheduler& scheduler_;
    std::unique_ptr<FloatingWindow> window_;
    std::optional<Scheduler::TimerID> refocusTimer;
};

// "Torrivane", 420 x 520: the onboarding view on its initial state.
class OnboardingWindowController final : public FloatingWindowController {
    Q_OBJECT

public:
    static constexpr QSize windowSize{420, 520};

    OnboardingWindowController(AppModel& model, Scheduler& scheduler, bool showsInTaskbar = false);
};

// "Settings", 460 x 640: the settings view on the Info tab, without overlays.
class SettingsWindowController final : public FloatingWindowController {
    Q_OBJECT

public:
    static constexpr QSize windowSize{460, 640};

    SettingsWindowController(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons,
                             bool showsInTaskbar = false);
};

// Builds the controllers for the coordinator and keeps every open window in
// or out of the taskbar as the "Show Dock icon" preference says.
class MenuBarWindowControllerFactory final : public AppWindowControllerFactory {
public:
    MenuBarWindowControllerFactory(Scheduler& scheduler, const ApplicationIconSource* icons);

    AppWindowController* makeOnboardingWindowController(AppModel& model) override;
    AppWindowController* makeSettingsWindowController(AppModel& model) override;
    void setShowsInTaskbar(bool shown) override;

    bool showsInTaskbar() const { return showsInTaskbar_; }

private:
    AppWindowController* remember(FloatingWindowController* controller);

    Scheduler& scheduler_;
    const ApplicationIconSource* icons_;
    bool showsInTaskbar_ = false;
    std::vector<QPointer<FloatingWindowController>> controllers;
};

} // namespace torrivane
