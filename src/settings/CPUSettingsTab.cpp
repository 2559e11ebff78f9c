/*
 * Shows one ProcessLoadSection on either of two pages, moving the same widget between them instead
 * of keeping two. Choosing a consumer, going back and a new snapshot from the model first update
 * the selection or its retained copy, then call refreshContent, which derives the visible page and
 * the section's content from that state. Beside this runs a chain of timed passes for the selected
 * consumer: a pass samples if the model permits, and its end schedules the next. Callbacks carry a
 * run number, so those left from an earlier selection do nothing.
 */
#include "settings/CPUSettingsTab.h"

#include <algorithm>

#include <QCoroTask>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "settings/ProcessLoadSection.h"
#include "settings/RowLabel.h"

namespace torrivane {

CPUSettingsTab::CPUSettingsTab(AppModel& model, Scheduler& scheduler, SettingsPresenters presenters,
                               const ApplicationIconSource* icons, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created without a parent; the refreshContent call at the end of the constructor puts it into
    // the list slot, which gives it one.
    section_ = new ProcessLoadSection(
        [&model](const ProcessOffender& offender, bool force) { return model.quitOffenderApp(offender, force); },
        std::move(presenters), icons, &scheduler);
    connect(section_, &ProcessLoadSection::offenderChosen, this, &CPUSettingsTab::select);
    connect(section_, &ProcessLoadSection::backRequested, this, &CPUSettingsTab::back);

    // List mode: the label and the list in a page that scrolls.
    listPage_ = new QScrollArea;
    listPage_->setFrameShape(QFrame::NoFrame);
    listPage_->setWidgetResizable(true);
    listPage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listPage_->viewport()->setAutoFillBackground(false);
    auto* listContent = new QWidget;
    listContent->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(listContent);
    listColumn->setContentsMargins(24, 16, 24, 16);
    listColumn->setSpacing(16);
    auto* usage = new QVBoxLayout;
    usage->setSpacing(8);
    usageLabel_ = new RowLabel(QStringLiteral("CPU Usage"), "cpu", std::nullopt, QString::fromUtf8(helpText));
    usage->addWidget(usageLabel_);
    listSlot = new QVBoxLayout;
    listSlot->setContentsMargins(0, 0, 0, 0);
    usage->addLayout(listSlot);
    listColumn->addLayout(usage);
    listColumn->addStretch(1);
    listPage_->setWidget(listContent);
    layout->addWidget(listPage_);

    // Detail mode: the consumer's page fills the tab, without a scroll view.
    detailPage = new QWidget;
    detailSlot = new QVBoxLayout(detailPage);
    detailSlot->setContentsMargins(24, 16, 24, 16);
    detailSlot->setSpacing(16);
    layout->addWidget(detailPage);

    connect(&model_, &AppModel::processOffenderSnapshotChanged, this, [this](const ProcessOffenderSnapshot& snapshot) {
        // The retained copy is updated first, because refreshContent hands it to the section.
        retain(snapshot);
        refreshContent();
    });
    refreshContent();
}

// A pending timer's callback captures this tab, so it must not outlive it.
CPUSettingsTab::~CPUSettingsTab() {
    cancelPinnedRefresh();
}

void CPUSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only a show made by the application asks for a new sample.
    if (!event->spontaneous()) {
        model_.refreshProcessOffendersNow();
    }
}

void CPUSettingsTab::select(const ProcessOffender& offender) {
    selectedOffenderID_ = offender.id();
    retainedSelectedOffender_ = offender;
    refreshContent();
    restartPinnedRefresh();
}

// With no selection left, the restart only cancels the timer and moves the run number on, which
// ends the chain.
void CPUSettingsTab::back() {
    selectedOffenderID_.reset();
    retainedSelectedOffender_.reset();
    refreshContent();
    restartPinnedRefresh();
}

// The retained copy is the last one any snapshot showed.
void CPUSettingsTab::retain(const ProcessOffenderSnapshot& snapshot) {
    if (!selectedOffenderID_) {
        return;
    }
    const auto found =
        std::find_if(snapshot.offenders.begin(), snapshot.offenders.end(),
                     [this](const ProcessOffender& offender) { return offender.id() == *selectedOffenderID_; });
    if (found != snapshot.offenders.end()) {
        retainedSelectedOffender_ = *found;
    }
}

void CPUSettingsTab::refreshContent() {
    const bool detailMode = selectedOffenderID_.has_value();
    QVBoxLayout* slot = detailMode ? detailSlot : listSlot;
    // The list slot is a nested layout, and its parentWidget is the widget that holds the outer
    // layout, so this tells which page the section is on. Skipping the add when it is already
    // there avoids a new layout at every snapshot.
    if (section_->parentWidget() != slot->parentWidget()) {
        slot->addWidget(section_, detailMode ? 1 : 0);
    }
    listPage_->setVisible(!detailMode);
    detailPage->setVisible(detailMode);
    section_->showContent(model_.processOffenderSnapshot(), selectedOffenderID_, retainedSelectedOffender_);
}

void CPUSettingsTab::restartPinnedRefresh() {
    cancelPinnedRefresh();
    // Cancelling stops a waiting timer but not a sample already in progress. If run 1 is still
    // sampling when another consumer is opened, the new chain is run 2, and the completion of run
    // 1 is turned away in schedulePinnedPass.
    const std::uint64_t run = ++pinnedRun;
    if (selectedOffenderID_) {
        pinnedPass(run);
    }
}

void CPUSettingsTab::pinnedPass(std::uint64_t run) {
    if (run != pinnedRun || !selectedOffenderID_) {
        return;
    }
    // Checked anew at each pass. When sampling is not permitted the chain still goes on, so it
    // picks up again by itself within one interval of the conditions being met.
    if (model_.legalTermsAccepted() && !model_.isPaused() && model_.showProcessOffenders()) {
        // The next pass waits for this sample to finish, so passes never overlap.
        QCoro::connect(model_.refreshProcessOffenders(*selectedOffenderID_), this,
                       [this, run] { schedulePinnedPass(run); });
        return;
    }
    schedulePinnedPass(run);
}

void CPUSettingsTab::schedulePinnedPass(std::uint64_t run) {
    if (run != pinnedRun) {
        return;
    }
    pinnedTimer = scheduler_.schedule(seconds(pinnedRefreshInterval), [this, run] {
        // The timer has fired, so its id is dropped before the pass; otherwise a later
        // cancelPinnedRefresh would cancel an id that is no longer pending.
        pinnedTimer.reset();
        pinnedPass(run);
    });
}

void CPUSettingsTab::cancelPinnedRefresh() {
    if (pinnedTimer) {
        scheduler_.cancel(*pinnedTimer);
        pinnedTimer.reset();
    }
}

} // namespace torrivane
