#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "app/Scheduler.h"
#include "sensing/ProcessOffenderModel.h"
#include "settings/SettingsConfirmation.h"

class QScrollArea;
class QVBoxLayout;

namespace torrivane {

class AppModel;
class ApplicationIconSource;
class ProcessLoadSection;
class RowLabel;

// The CPU page: the consumers of the latest snapshot, or the page of the one
// the user opened. The open consumer stays on screen when it leaves the
// snapshots (its last copy is kept), and while it is open the page asks the
// coordinator for a sample with it pinned at once and then 2 s after each
// sample has finished, but only while monitoring runs and consumers are
// shown. Going back or leaving the tab ends those requests.
class CPUSettingsTab : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* helpText = "Shows the apps or system workloads most likely to be adding CPU heat "
                                            "right now. CPU usage monitoring is always active.";
    static constexpr double pinnedRefreshInterval = 2;

    CPUSettingsTab(AppModel& model, Scheduler& scheduler, SettingsPresenters presenters,
                   const ApplicationIconSource* icons, QWidget* parent = nullptr);
    ~CPUSettingsTab() override;

    const std::optional<std::string>& selectedOffenderID() const { return selectedOffenderID_; }
    const std::optional<ProcessOffender>& retainedSelectedOffender() const { return retainedSelectedOffender_; }
    // Opens a consumer's page, as a click on its row does.
    void select(const ProcessOffender& offender);
    // Back to the list.
    void back();

    ProcessLoadSection* section() const { return section_; }
    // The list mode's scrolling page; hidden while a consumer is open.
    QScrollArea* listPage() const { return listPage_; }
    RowLabel* usageLabel() const { return usageLabel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retain(const ProcessOffenderSnapshot& snapshot);
    void refreshContent();
    void restartPinnedRefresh();
    void pinnedPass(std::uint64_t run);
    void schedulePinnedPass(std::uint64_t run);
    void cancelPinnedRefresh();

    AppModel& model_;
    Scheduler& scheduler_;
    std::optional<std::string> selectedOffenderID_;
    std::optional<ProcessOffender> retainedSelectedOffender_;
    // Each opening of a consumer is one run; a finished sample of an older run
    // schedules nothing.
    std::uint64_t pinnedRun = 0;
    std::optional<Scheduler::TimerID> pinnedTimer;

    ProcessLoadSection* section_;
    QScrollArea* listPage_;
    QVBoxLayout* listSlot;
    RowLabel* usageLabel_;
    QWidget* detailPage;
    QVBoxLayout* detailSlot;
};

} // namespace torrivane
