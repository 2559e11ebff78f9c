#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/AppModel.h"
#include "app/Scheduler.h"

namespace torrivane {

class ApplicationIconSource;
class MenuActionButton;
class PopoverDivider;
class ThermalAssistantSummaryView;
class TopProcessOffenderPopoverRow;

// What the popover's rows do besides calling the coordinator.
struct PopoverActions {
    std::function<void()> dismiss;   // closes the popover
    std::function<void()> terminate; // ends the application
};

// The popover's content once the terms are accepted: the summary, the top
// consumer, and the rows to pause, open preferences, check for updates, open
// the help page and quit. Before acceptance (`accepted` false) only the
// summary, preferences (which opens onboarding) and quit.
class MenuBarContentView : public QWidget {
    Q_OBJECT

public:
    MenuBarContentView(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons,
                       PopoverActions actions, bool accepted, QWidget* parent = nullptr);
    ~MenuBarContentView() override;

    // Reads the coordinator again; a hidden content view waits until it is shown.
    void sync();

    ThermalAssistantSummaryView& summary() const { return *summary_; }
    TopProcessOffenderPopoverRow* offenderRow() const { return offenderRow_; }
    MenuActionButton* monitoringRow() const { return monitoringRow_; }
    MenuActionButton* preferencesRow() const { return preferencesRow_; }
    MenuActionButton* updatesRow() const { return updatesRow_; }
    MenuActionButton* helpRow() const { return helpRow_; }
    MenuActionButton* quitRow() const { return quitRow_; }

    // The rows in order, dividers included, that are on screen.
    QWidgetList visibleItems() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSync();
    MenuActionButton* addRow(const QString& title, std::string_view symbol, std::function<void()> action);
    PopoverDivider* addDivider();

    AppModel& model_;
    Scheduler& scheduler_;
    PopoverActions actions_;
    bool accepted_;
    std::optional<Scheduler::TimerID> pendingSync_;
    ThermalAssistantSummaryView* summary_ = nullptr;
    PopoverDivider* offenderDivider_ = nullptr;
    TopProcessOffenderPopoverRow* offenderRow_ = nullptr;
    MenuActionButton* monitoringRow_ = nullptr;
    MenuActionButton* preferencesRow_ = nullptr;
    MenuActionButton* updatesRow_ = nullptr;
    MenuActionButton* helpRow_ = nullptr;
    MenuActionButton* quitRow_ = nullptr;
};

} // namespace torrivane
