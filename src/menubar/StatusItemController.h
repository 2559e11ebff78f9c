#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QObject>

#include "app/AppModel.h"
#include "app/Scheduler.h"
#include "menubar/StatusPresentation.h"
#include "platform/StatusItemBackend.h"

namespace torrivane {

class ApplicationIconSource;
class PopoverWindow;

// Puts Torrivane on the desktop's panel: works out what the status button
// shows (flame, label, colour, fade, width, tooltip) from the coordinator,
// hands it to the back end, and opens and closes the popover. Main thread.
// Between changes it runs nothing: no timer is pending while the label is
// steady and the popover is closed.
class StatusItemController : public QObject {
    Q_OBJECT

public:
    static constexpr int fadeSteps = 6;
    static constexpr std::chrono::milliseconds fadeInterval{24};
    // A click on the item this soon after the popover closed for a click
    // elsewhere was that same click: it must not open the popover again.
    static constexpr std::chrono::milliseconds reopenGuard{300};

    struct Options {
        // Ends the application ("Quit", Ctrl+Q); by default the event loop's quit.
        std::function<void()> terminate;
        // The consumers' application icons; null shows category symbols.
        const ApplicationIconSource* icons = nullptr;
        // The plain flame's colour in the panel's pictures; by default the
        // palette's text colour.
        QColor templateColor;
    };

    StatusItemController(AppModel& model, Scheduler& scheduler, StatusItemBackend& backend);
    StatusItemController(AppModel& model, Scheduler& scheduler, StatusItemBackend& backend, Options options);
    ~StatusItemController() override;

    ThermalAssistantPresentation makePresentation(const ThermalSnapshot& snapshot) const;
    std::optional<StatusLabel> statusLabel(const ThermalAssistantPresentation& presentation) const;

    // What the button shows now (also handed to the back end).
    const StatusItemButton& button() const { return button_; }
    // The label of the last render, also while the previous one fades out.
    const std::optional<StatusLabel>& renderedStatusLabel() const { return renderedStatusLabel_; }
    bool isFading() const { return fadeTimer_.has_value(); }

    // The item's action: opens the popover at the item or closes it.
    void togglePopover(const StatusItemAnchor& anchor);
    void closePopover();
    bool isPopoverShown() const;
    PopoverWindow& popover() const { return *popover_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void subscribe();
    void scheduleRefresh();
    void updateStatusItem(const ThermalSnapshot& snapshot);
    void renderStatusLabel(const std::optional<StatusLabel>& label);
    void applyStatusLabel(const std::optional<StatusLabel>& label, double alpha);
    void fadeIn(const StatusLabel& label);
    void fadeOut(const StatusLabel& label);
    void fadeStep(StatusLabel label, bool in, int step);
    void cancelFade();
    void publish();
    void installEventMonitors();
    void removeEventMonitors();
    void closeForOutsideAction();

    AppModel& model_;
    Scheduler& scheduler_;
    StatusItemBackend& backend_;
    Options options_;
    std::array<std::vector<StatusItemPixmap>, 5> images_;
    StatusItemButton button_;
    std::optional<StatusLabel> renderedStatusLabel_;
    std::optional<Scheduler::TimerID> fadeTimer_;
    std::optional<Scheduler::TimerID> refreshTimer_;
    std::unique_ptr<PopoverWindow> popover_;
    bool monitorsInstalled_ = false;
    QMetaObject::Connection deactivationObserver_;
    QMetaObject::Connection applicationStateObserver_;
    std::optional<Date> closedForOutsideActionAt_;
};

} // namespace torrivane
