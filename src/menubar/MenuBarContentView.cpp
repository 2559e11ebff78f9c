/*
 * Builds the popover's column of rows once, in the constructor, and from then on changes just
 * their texts, symbols and visibility. Coordinator signals lead to scheduleSync, which folds a
 * burst of them into one sync on the scheduler's next turn, while showing the view syncs at once.
 * Whether the terms were accepted is fixed at construction, so a change of acceptance shows the
 * full set of rows only in a newly built view. Clicks call the coordinator or the two popover
 * actions.
 */
#include "menubar/MenuBarContentView.h"

#include <QVBoxLayout>

#include "app/ProductInfo.h"
#include "menubar/MenuActionButton.h"
#include "menubar/PopoverText.h"
#include "menubar/StatusPresentation.h"
#include "menubar/ThermalAssistantSummaryView.h"
#include "menubar/TopProcessOffenderPopoverRow.h"

namespace torrivane {

MenuBarContentView::MenuBarContentView(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons,
                                       PopoverActions actions, bool accepted, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), actions_(std::move(actions)), accepted_(accepted) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->setSpacing(7);
    summary_ = new ThermalAssistantSummaryView(scheduler_, this);
    layout->addWidget(summary_);
    // Without acceptance the offender, monitoring, updates and help pointers stay null, and their
    // accessors return null. sync() returns early for the same reason.
    if (accepted_) {
        offenderDivider_ = addDivider();
        offenderRow_ = new TopProcessOffenderPopoverRow(icons, this);
        layout->addWidget(offenderRow_);
        addDivider();
        // Title and symbol stay empty until the sync() at the end of the constructor fills them
        // from the paused state.
        monitoringRow_ = addRow({}, {}, [this] { model_.setPaused(!model_.isPaused()); });
    }
    addDivider();
    preferencesRow_ = addRow(QStringLiteral("Preferences..."), "gearshape", [this] {
        // The settings window opens once the popover is gone.
        actions_.dismiss();
        // The task refers to the coordinator and not to this view, so it can still run if the view
        // has been destroyed in the meantime. The destructor does not cancel it.
        scheduler_.schedule(Scheduler::Duration::zero(), [&model = model_] { model.showSettings(); });
    });
    if (accepted_) {
        updatesRow_ = addRow(QStringLiteral("Check for Updates..."), "arrow.triangle.2.circlepath", [this] {
            model_.checkForAppUpdates();
            actions_.dismiss();
        });
        helpRow_ = addRow(QStringLiteral("Help / Feedback..."), "questionmark.circle", [this] {
            model_.openURL(ProductInfo::siteURL());
            actions_.dismiss();
        });
    }
    addDivider();
    quitRow_ = addRow(QStringLiteral("Quit"), "power", [this] {
        actions_.dismiss();
        actions_.terminate();
    });

    // The coordinator's fields this view reads.
    const auto changed = [this] { scheduleSync(); };
    connect(&model_, &AppModel::legalTermsAcceptedChanged, this, changed);
    connect(&model_, &AppModel::thermalSnapshotChanged, this, changed);
    connect(&model_, &AppModel::isPausedChanged, this, changed);
    connect(&model_, &AppModel::experimentalTemperatureSensorsEnabledChanged, this, changed);
    connect(&model_, &AppModel::menuBarInfoModeChanged, this, changed);
    connect(&model_, &AppModel::recommendationSnapshotChanged, this, changed);
    connect(&model_, &AppModel::showProcessOffendersChanged, this, changed);
    connect(&model_, &AppModel::processOffenderSnapshotChanged, this, changed);
    sync();
}

MenuBarContentView::~MenuBarContentView() {
    // The pending task captures this view, so it must not run after the view is gone.
    if (pendingSync_) {
        scheduler_.cancel(*pendingSync_);
    }
}

// Rows appear in the order of the calls, because each is appended to the layout. The constructor
// must therefore have installed the layout before the first call.
MenuActionButton* MenuBarContentView::addRow(const QString& title, std::string_view symbol,
                                             std::function<void()> action) {
    auto* row = new MenuActionButton(title, symbol, this);
    connect(row, &MenuActionButton::triggered, this, std::move(action));
    layout()->addWidget(row);
    return row;
}

PopoverDivider* MenuBarContentView::addDivider() {
    auto* divider = new PopoverDivider(this);
    layout()->addWidget(divider);
    return divider;
}

// If three fields change in one turn, the first signal schedules the task, the other two find
// pendingSync_ set and return, and sync() runs once.
void MenuBarContentView::scheduleSync() {
    // Hidden, nothing is drawn: the view reads the coordinator when it is shown.
    // Shown, it reads it on the next turn, after the changed field is stored.
    if (!isVisible() || pendingSync_) {
        return;
    }
    pendingSync_ = scheduler_.schedule(Scheduler::Duration::zero(), [this] {
        // Cleared before the sync, so that a change signalled while it runs can schedule another.
        pendingSync_.reset();
        sync();
    });
}

void MenuBarContentView::showEvent(QShowEvent*) {
    // Changes signalled while the view was hidden were dropped by scheduleSync, so everything is
    // read again here.
    sync();
    if (accepted_) {
        // The consumer line is fresh each time the popover opens.
        model_.refreshProcessOffendersNow();
    }
}

void MenuBarContentView::sync() {
    summary_->setPresentation(makePresentation(model_.thermalSnapshot(), presentationInputs(model_)));
    if (!accepted_) {
        return;
    }
    const auto& offenders = model_.processOffenderSnapshot().offenders;
    // An empty list counts as nothing to show, which also keeps front() from being called on it.
    const bool showsOffender = model_.showProcessOffenders() && !offenders.empty();
    if (showsOffender) {
        offenderRow_->setOffender(offenders.front());
    }
    // The divider goes with its row; otherwise two dividers would meet between the summary and the
    // monitoring row.
    offenderDivider_->setVisible(showsOffender);
    offenderRow_->setVisible(showsOffender);
    const bool paused = model_.isPaused();
    monitoringRow_->setTitle(paused ? QStringLiteral("Enable Monitoring") : QStringLiteral("Disable Monitoring"));
    monitoringRow_->setSymbolName(paused ? "play.fill" : "pause.fill");
}

QWidgetList MenuBarContentView::visibleItems() const {
    QWidgetList items;
    for (int index = 0; index < layout()->count(); ++index) {
        auto* widget = layout()->itemAt(index)->widget();
        // isHidden tests the item's own flag, whereas isVisible would also require the popover
        // around it to be on screen.
        if (widget && !widget->isHidden()) {
            items.append(widget);
        }
    }
    return items;
}

} // namespace torrivane
