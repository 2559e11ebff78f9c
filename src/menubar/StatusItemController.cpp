/*
 * Turns model changes into button states for the back end and runs the popover's opening and
 * closing. A snapshot is rendered as soon as its signal comes, other changes through one shared
 * zero-delay timer; both end in updateStatusItem, which fills button_ and publishes it. Label
 * fades then change button_ step by step on a scheduler timer. Activation from the back end
 * toggles the popover, and while it is open, event monitors watch for clicks and focus changes
 * that should close it. The scheduler, model and back end are held by reference and must outlive
 * the controller.
 */
#include "menubar/StatusItemController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include "menubar/PopoverWindow.h"
#include "menubar/StatusButtonRenderer.h"

namespace torrivane {

StatusItemController::StatusItemController(AppModel& model, Scheduler& scheduler, StatusItemBackend& backend)
    : StatusItemController(model, scheduler, backend, Options{}) {}

StatusItemController::StatusItemController(AppModel& model, Scheduler& scheduler, StatusItemBackend& backend,
                                           Options options)
    : model_(model), scheduler_(scheduler), backend_(backend), options_(std::move(options)) {
    if (!options_.terminate) {
        options_.terminate = [] { QCoreApplication::quit(); };
    }
    const QColor templateColor = options_.templateColor.isValid()
                                     ? options_.templateColor
                                     : QGuiApplication::palette().color(QPalette::WindowText);
    // Each picture set is rendered once here and looked up by the enum's value later. A new image
    // needs an entry in this list and a slot in images_, which has five.
    for (auto image : {StatusItemImage::normal, StatusItemImage::paused, StatusItemImage::fair,
                       StatusItemImage::serious, StatusItemImage::critical}) {
        images_[std::size_t(image)] = StatusButtonRenderer::imagePixmaps(image, templateColor);
    }
    popover_ =
        std::make_unique<PopoverWindow>(model_, scheduler_, options_.icons,
                                        PopoverActions{[this] { closePopover(); }, [this] { options_.terminate(); }});
    backend_.setActivationHandler([this](const StatusItemAnchor& anchor) { togglePopover(anchor); });
    subscribe();
}

// The handler and the timers capture this, so they are withdrawn before the members go away.
StatusItemController::~StatusItemController() {
    backend_.setActivationHandler({});
    removeEventMonitors();
    cancelFade();
    if (refreshTimer_) {
        scheduler_.cancel(*refreshTimer_);
    }
}

void StatusItemController::subscribe() {
    // The snapshot arrives with its signal; the other fields are read by the
    // derivation, so their refresh runs on the next turn, after the change is stored.
    connect(&model_, &AppModel::thermalSnapshotChanged, this,
            [this](const ThermalSnapshot& snapshot) { updateStatusItem(snapshot); });
    connect(&model_, &AppModel::experimentalTemperatureSensorsEnabledChanged, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::menuBarInfoModeChanged, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::isPausedChanged, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::legalTermsAcceptedChanged, this, [this] { scheduleRefresh(); });
    // The current state at once.
    updateStatusItem(model_.thermalSnapshot());
}

void StatusItemController::scheduleRefresh() {
    // One refresh reads every field, so changes in the same turn share it.
    if (refreshTimer_) {
        return;
    }
    refreshTimer_ = scheduler_.schedule(Scheduler::Duration::zero(), [this] {
        // Cleared before the update, so that a change arriving during it can schedule another
        // refresh.
        refreshTimer_.reset();
        updateStatusItem(model_.thermalSnapshot());
    });
}

ThermalAssistantPresentation StatusItemController::makePresentation(const ThermalSnapshot& snapshot) const {
    return torrivane::makePresentation(snapshot, presentationInputs(model_));
}

std::optional<StatusLabel> StatusItemController::statusLabel(const ThermalAssistantPresentation& presentation) const {
    return torrivane::statusLabel(presentation, model_.menuBarInfoMode());
}

// The label is rendered before publishing, so the back end gets image, tooltip, width and the
// first state of a fade in one call.
void StatusItemController::updateStatusItem(const ThermalSnapshot& snapshot) {
    const auto presentation = makePresentation(snapshot);
    button_.image = statusImage(presentation.status);
    button_.imagePixmaps = images_[std::size_t(button_.image)];
    button_.toolTip = "Torrivane - " + std::string(statusTitle(presentation.status));
    renderStatusLabel(statusLabel(presentation));
    publish();
}

// The previous and the new label decide the case: text to text switches at once, none to text
// fades in, text to none fades out. None to none also ends a running fade-out, so a second update
// without a label goes straight to the bare image.
void StatusItemController::renderStatusLabel(const std::optional<StatusLabel>& label) {
    const auto previous = std::exchange(renderedStatusLabel_, label);
    button_.variableLength = label.has_value();
    if (previous && label) {
        // A label replacing a label changes at once, at full strength.
        cancelFade();
        applyStatusLabel(label, 1);
    } else if (label) {
        fadeIn(*label);
    } else if (previous) {
        fadeOut(*previous);
    } else {
        cancelFade();
        applyStatusLabel(std::nullopt, 1);
    }
}

void StatusItemController::applyStatusLabel(const std::optional<StatusLabel>& label, double alpha) {
    button_.label = label ? label->text : std::string();
    button_.labelColor = label ? label->color : std::nullopt;
    // The alpha only applies to a coloured label.
    button_.labelAlpha = label && label->color ? alpha : 1;
}

// The label takes its full width at alpha 0, which updateStatusItem publishes; the timer then
// starts with step 1. A label without a colour stays at alpha 1 throughout, as applyStatusLabel
// ignores the alpha for it.
void StatusItemController::fadeIn(const StatusLabel& label) {
    cancelFade();
    applyStatusLabel(label, 0);
    fadeTimer_ = scheduler_.schedule(Scheduler::Duration::zero(), [this, label] { fadeStep(label, true, 1); });
}

// renderStatusLabel has just set variableLength to false, so it is turned on again here until the
// last step.
void StatusItemController::fadeOut(const StatusLabel& label) {
    cancelFade();
    // The old text stays visible while it fades.
    button_.variableLength = true;
    fadeTimer_ =
        scheduler_.schedule(Scheduler::Duration::zero(), [this, label] { fadeStep(label, false, fadeSteps - 1); });
}

// Fading in, steps 1 to 6 are alphas 1/6 to 6/6; fading out, steps 5 to 0
// are alphas 5/6 to 0, after which the item shrinks back to the image.
void StatusItemController::fadeStep(StatusLabel label, bool in, int step) {
    // The timer has fired, so its ID must not be cancelled later; clearing it also ends isFading
    // after the last step.
    fadeTimer_.reset();
    applyStatusLabel(label, double(step) / fadeSteps);
    // The invisible label is published at the old width first, and the button shrinks in a second
    // call. Either direction has six steps with five intervals between them, 5 * 24 = 120
    // milliseconds after the first step.
    if (!in && step == 0) {
        publish();
        button_.variableLength = false;
        applyStatusLabel(std::nullopt, 1);
        publish();
        return;
    }
    publish();
    const int next = in ? step + 1 : step - 1;
    if (in && next > fadeSteps) {
        return;
    }
    // The label travels by value, because renderedStatusLabel_ is already empty during a fade-out.
    fadeTimer_ = scheduler_.schedule(fadeInterval, [this, label, in, next] { fadeStep(label, in, next); });
}

void StatusItemController::cancelFade() {
    if (fadeTimer_) {
        scheduler_.cancel(*fadeTimer_);
        fadeTimer_.reset();
    }
}

void StatusItemController::publish() {
    backend_.apply(button_);
}

bool StatusItemController::isPopoverShown() const {
    return popover_->isVisible();
}

// The exchange uses up the recorded time, so the guard can swallow one click at most. After an
// outside close at 0 ms, a toggle at 120 ms is ignored and the next one opens; a first toggle at
// 500 ms opens directly.
void StatusItemController::togglePopover(const StatusItemAnchor& anchor) {
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    const auto closedAt = std::exchange(closedForOutsideActionAt_, std::nullopt);
    if (closedAt && scheduler_.now() - *closedAt < std::chrono::duration<double>(reopenGuard)) {
        return;
    }
    popover_->showAt(anchor);
    installEventMonitors();
}

// The monitors go first, so that the focus change caused by hiding does not come back as an
// outside action.
void StatusItemController::closePopover() {
    removeEventMonitors();
    popover_->hide();
}

// The time is recorded here alone: closing by Escape or by the item itself leaves the guard
// unarmed. If the popover is already hidden, just the monitors are cleared.
void StatusItemController::closeForOutsideAction() {
    if (!isPopoverShown()) {
        removeEventMonitors();
        return;
    }
    closedForOutsideActionAt_ = scheduler_.now();
    closePopover();
}

void StatusItemController::installEventMonitors() {
    // Starts from a clean slate, so a repeated call does not connect the signals twice.
    removeEventMonitors();
    // Clicks in our other windows, the panel losing the focus, and the
    // application losing it (a click in another application) close it.
    qApp->installEventFilter(this);
    monitorsInstalled_ = true;
    deactivationObserver_ =
        connect(popover_.get(), &PopoverWindow::deactivated, this, [this] { closeForOutsideAction(); });
    applicationStateObserver_ =
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                closeForOutsideAction();
            }
        });
}

void StatusItemController::removeEventMonitors() {
    if (monitorsInstalled_) {
        qApp->removeEventFilter(this);
        monitorsInstalled_ = false;
    }
    // Disconnecting an empty or already broken connection does nothing, so this may run at any
    // time.
    disconnect(deactivationObserver_);
    disconnect(applicationStateObserver_);
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Every click in our windows reaches a widget; the window objects that
        // see it first are left to that.
        const auto* widget = qobject_cast<QWidget*>(watched);
        // A press on a StatusItemWindow counts as outside too: it closes the popover here, and the
        // toggle that follows from the same press is stopped by the reopen guard.
        if (widget && widget->window() != popover_.get() &&
            (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
            closeForOutsideAction();
        }
    }
    // The click goes on to its window unchanged.
    return false;
}

} // namespace torrivane
