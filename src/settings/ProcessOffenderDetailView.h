#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

class QGraphicsOpacityEffect;

#include "sensing/ProcessOffenderModel.h"
#include "settings/SettingsConfirmation.h"

namespace torrivane {

class ApplicationIconSource;
class CompactButton;
class EaseInOutAnimation;
class Scheduler;
class HiddenScrollerScrollView;
class ProcessIconView;
class ProcessLoadChart;
class ProcessOffenderNameLine;
class SymbolView;
class TextLabel;

// The page of one open consumer: a back header with its icon, name and
// subtitle, its CPU history, its process hierarchy behind a disclosure row
// and, at the bottom, quit and force quit of its application (each behind a
// confirmation) or a note that system-owned load is shown for diagnosis only.
// A newer copy of the consumer updates the page in place: the disclosure and
// the children's scroll position stay.
class ProcessOffenderDetailView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> back;
        // Whether the request reached the application.
        std::function<bool(const ProcessOffender&)> quit;
        std::function<bool(const ProcessOffender&)> forceQuit;
    };

    static constexpr int headerWidth = 250;

    // Without a scheduler the disclosure opens and closes at once.
    ProcessOffenderDetailView(const ProcessOffender& offender, Actions actions, SettingsPresenters presenters,
                              const ApplicationIconSource* icons, Scheduler* scheduler = nullptr,
                              QWidget* parent = nullptr);
    ~ProcessOffenderDetailView() override;

    void setOffender(const ProcessOffender& offender);
    const ProcessOffender& offender() const { return offender_; }

    // The application bundle path when there is one, else the category's text.
    static std::string subtitle(const ProcessOffender& offender);
    // "gearshape" for a system process, "terminal" for any other.
    static std::string_view childSymbol(const ProcessOffenderChild& child);
    static SettingsConfirmation quitConfirmation(const ProcessOffender& offender, bool force,
                                                 std::function<void()> action);

    bool isProcessHierarchyExpanded() const { return expanded; }
    // What the disclosure row does: the children fade in or out in the quick motion.
    void setProcessHierarchyExpanded(bool isExpanded);
    // The children's opacity, 1 once the disclosure has settled open.
    double childListOpacity() const;

    QAbstractButton* backButton() const { return back; }
    QAbstractButton* disclosureButton() const { return disclosure; }
    SymbolView* disclosureChevron() const { return disclosureChevron_; }
    TextLabel* nameLabel() const { return name; }
    TextLabel* subtitleLabel() const { return subtitle_; }
    ProcessLoadChart* chart() const { return chart_; }
    // Present while expanded.
    HiddenScrollerScrollView* childList() const { return childList_; }
    std::size_t childRowCount() const { return childRows.size(); }
    CompactButton* quitButton() const { return quit; }
    CompactButton* forceQuitButton() const { return forceQuit; }
    // The note for system-owned load; hidden for an application.
    TextLabel* diagnosisNote() const { return diagnosis; }
    // Shown after a confirmed quit that the application did not take.
    TextLabel* quitFailureNote() const { return failure; }

private:
    void presentQuit(bool force);
    void showChildren();

    ProcessOffender offender_;
    Actions actions_;
    SettingsPresenters presenters_;
    bool expanded = false;
    Scheduler* scheduler_;
    std::unique_ptr<EaseInOutAnimation> disclosureFade;
    QGraphicsOpacityEffect* childFade = nullptr;

    QAbstractButton* back;
    ProcessIconView* headerIcon;
    TextLabel* name;
    TextLabel* subtitle_;
    ProcessLoadChart* chart_;
    QAbstractButton* disclosure;
    ProcessIconView* disclosureIcon;
    ProcessOffenderNameLine* disclosureName;
    TextLabel* disclosureShare;
    SymbolView* disclosureChevron_;
    HiddenScrollerScrollView* childList_;
    QWidget* childStack;
    std::vector<QWidget*> childRows;
    QWidget* buttons;
    CompactButton* quit;
    CompactButton* forceQuit;
    TextLabel* diagnosis;
    TextLabel* failure;
};

} // namespace torrivane
