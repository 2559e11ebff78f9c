/*
 * Builds the onboarding and settings windows and runs them from show to close. The base controller
 * owns the window; the subclasses only fill it with their view. Showing brings the window forward
 * at once and again from a zero-delay timer. The factory hands controllers out and keeps weak
 * pointers to them, so a later taskbar change reaches those still alive.
 */
#include "menubar/WindowControllers.h"

#include <algorithm>

#include "menubar/FloatingWindow.h"
#include "menubar/OnboardingView.h"
#include "settings/SettingsWindowView.h"

namespace torrivane {

FloatingWindowController::FloatingWindowController(AppModel& model, Scheduler& scheduler, const QString& title,
                                                   QSize size, bool showsInTaskbar)
    : model_(&model), scheduler_(scheduler), window_(std::make_unique<FloatingWindow>(title, size, showsInTaskbar)) {
    connect(window_.get(), &FloatingWindow::closed, this, &FloatingWindowController::windowDidClose);
    // The views read the coordinator; without it they must not outlive it.
    connect(&model, &QObject::destroyed, this, [this] { window_->setContent(nullptr); });
}

FloatingWindowController::~FloatingWindowController() {
    // The timer's callback captures this controller, so it must not fire after destruction.
    if (refocusTimer) {
        scheduler_.cancel(*refocusTimer);
    }
}

void FloatingWindowController::show() {
    window_->centre();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Focus once more after the window system has placed it.
    if (refocusTimer) {
        // A second show before the timer fires replaces it, so at most one refocus is pending.
        scheduler_.cancel(*refocusTimer);
    }
    refocusTimer = scheduler_.schedule(Scheduler::Duration::zero(), [this] {
        // Cleared first, so that the identifier of a timer that has already fired is not cancelled
        // later.
        refocusTimer.reset();
        refocus();
    });
}

void FloatingWindowController::refocus() {
    // The window may have been hidden between scheduling and this call; raising is then skipped.
    if (!window_->isVisible()) {
        return;
    }
    window_->raise();
    window_->activateWindow();
    window_->update();
}

void FloatingWindowController::close() {
    window_->close();
}

void FloatingWindowController::windowDidClose() {
    // A closed window must not be raised again by a refocus still waiting.
    if (refocusTimer) {
        scheduler_.cancel(*refocusTimer);
        refocusTimer.reset();
    }
    // The guarded pointer is null once the model is destroyed, and nobody is told of the close
    // then.
    if (!model_) {
        return;
    }
    emit windowClosed();
}

OnboardingWindowController::OnboardingWindowController(AppModel& model, Scheduler& scheduler, bool showsInTaskbar)
    : FloatingWindowController(model, scheduler, QStringLiteral("Torrivane"), windowSize, showsInTaskbar) {
    window().setContent(new OnboardingView(model, scheduler));
}

SettingsWindowController::SettingsWindowController(AppModel& model, Scheduler& scheduler,
                                                   const ApplicationIconSource* icons, bool showsInTaskbar)
    : FloatingWindowController(model, scheduler, QStringLiteral("Settings"), windowSize, showsInTaskbar) {
    window().setContent(
        new SettingsWindowView(model, scheduler, SettingsWindowView::standardPages(model, scheduler, icons)));
}

MenuBarWindowControllerFactory::MenuBarWindowControllerFactory(Scheduler& scheduler, const ApplicationIconSource* icons)
    : scheduler_(scheduler), icons_(icons) {}

AppWindowController* MenuBarWindowControllerFactory::makeOnboardingWindowController(AppModel& model) {
    return remember(new OnboardingWindowController(model, scheduler_, showsInTaskbar_));
}

AppWindowController* MenuBarWindowControllerFactory::makeSettingsWindowController(AppModel& model) {
    return remember(new SettingsWindowController(model, scheduler_, icons_, showsInTaskbar_));
}

AppWindowController* MenuBarWindowControllerFactory::remember(FloatingWindowController* controller) {
    // Controllers are deleted elsewhere, which nulls their entries; dropping those here keeps the
    // list from growing with each window opened.
    std::erase_if(controllers, [](const auto& known) { return known.isNull(); });
    controllers.emplace_back(controller);
    return controller;
}

void MenuBarWindowControllerFactory::setShowsInTaskbar(bool shown) {
    showsInTaskbar_ = shown;
    for (const auto& controller : controllers) {
        // Entries are purged only when a controller is added, so null ones can still be met here.
        if (controller) {
            controller->window().setShowsInTaskbar(shown);
        }
    }
}

} // namespace torrivane
