/*
 * Builds one consumer's page once and refills the same widgets from each newer copy passed to
 * setOffender. The copy stored there supplies the child rows and is what a quit button acts on.
 * Pressing such a button only presents a confirmation; once confirmed, its action runs the
 * matching callback and then either goes back or shows the failure note. The process hierarchy
 * opens and closes from the opacity currently on screen, so a fade can be reversed midway. The
 * constructor must create the widgets before it calls setOffender, which writes to them without
 * null checks.
 */
#include "settings/ProcessOffenderDetailView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/CompactButton.h"
#include "settings/EaseInOutAnimation.h"
#include "settings/HiddenScrollerScrollView.h"
#include "settings/PercentText.h"
#include "settings/PlainContentButton.h"
#include "settings/ProcessIconView.h"
#include "settings/ProcessLoadChart.h"
#include "settings/ProcessOffenderNameLine.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

// fromStdString decodes the bytes as UTF-8, so names and paths with non-ASCII characters come
// through intact.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QFont captionFont() {
    return QtTheme::font(Theme::Typography::caption);
}

// One process of the hierarchy: its kind, its name and its share.
class ChildRow : public QWidget {
public:
    // The symbol and the empty labels are placeholders until setChild fills them, which
    // showChildren does for each row right after creating it.
    explicit ChildRow(QWidget* parent)
        : QWidget(parent), symbol(new SymbolView("terminal", 10, ThemeColor::secondary(), 12)),
          name(new TextLabel({}, captionFont(), ThemeColor::primary())),
          share(new TextLabel({}, QtTheme::font(Theme::Typography::monoSmall), ThemeColor::primary())) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(symbol, 0, Qt::AlignVCenter);
        // Only the name has a stretch factor, so it takes the spare width and the shares line up
        // at the right edge.
        layout->addWidget(name, 1, Qt::AlignVCenter);
        layout->addSpacing(8);
        layout->addWidget(share, 0, Qt::AlignVCenter);
        share->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setChild(const ProcessOffenderChild& child) {
        symbol->setSymbolName(ProcessOffenderDetailView::childSymbol(child));
        name->setText(qt(child.name()));
        share->setText(formatPercent(child.cpuPercent(), 2));
    }

private:
    SymbolView* symbol;
    TextLabel* name;
    TextLabel* share;
};

} // namespace

std::string ProcessOffenderDetailView::subtitle(const ProcessOffender& offender) {
    if (offender.appBundlePath()) {
        return *offender.appBundlePath();
    }
    return std::string(label(offender.category()));
}

// Both results view string literals, so the returned view stays valid for the whole run.
std::string_view ProcessOffenderDetailView::childSymbol(const ProcessOffenderChild& child) {
    return child.isSystemProcess() ? "gearshape" : "terminal";
}

// Builds the card without presenting it or touching a page. The force flag changes only the
// wording, so the caller must pass an action of the same kind. For a consumer called Editor the
// title is "Quit Editor App?", or "Force Quit Editor App?" with force set.
SettingsConfirmation ProcessOffenderDetailView::quitConfirmation(const ProcessOffender& offender, bool force,
                                                                 std::function<void()> action) {
    SettingsConfirmation confirmation;
    // A fresh id per call keeps two confirmations for the same consumer distinct.
    confirmation.id = QUuid::createUuid();
    if (force) {
        confirmation.title = "Force Quit " + offender.displayName() + " App?";
        confirmation.message =
            "macOS will force quit the whole app immediately, not only one helper process. Unsaved work can be lost.";
        confirmation.confirmTitle = "Force Quit App";
    } else {
        confirmation.title = "Quit " + offender.displayName() + " App?";
        confirmation.message = "Torrivane will ask the whole app to quit normally, not only the selected process row. "
                               "Save any work first if needed.";
        confirmation.confirmTitle = "Quit App";
    }
    confirmation.cancelTitle = "Cancel";
    // A normal quit is marked destructive too, since it closes the whole application.
    confirmation.role = SettingsConfirmation::Role::destructive;
    confirmation.action = std::move(action);
    return confirmation;
}

ProcessOffenderDetailView::ProcessOffenderDetailView(const ProcessOffender& offender, Actions actions,
                                                     SettingsPresenters presenters, const ApplicationIconSource* icons,
                                                     Scheduler* scheduler, QWidget* parent)
    : QWidget(parent), offender_(offender), actions_(std::move(actions)), presenters_(std::move(presenters)),
      scheduler_(scheduler) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);

    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    // The column takes the spare height through its stretch factor, which holds the action area
    // below it at the bottom of the page.
    page->addLayout(column, 1);

    // The header is the back button, at most 250 wide; the rest of the row is empty.
    auto* backButton = new PlainContentButton;
    back = backButton;
    back->setToolTip(QStringLiteral("Back to CPU"));
    back->setAccessibleName(QStringLiteral("Back to CPU"));
    auto* header = new QHBoxLayout(back);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    auto* chevron = new SymbolView("chevron.left", 11, ThemeColor::secondary(), 12);
    chevron->setFixedHeight(22);
    header->addWidget(chevron, 0, Qt::AlignVCenter);
    headerIcon = new ProcessIconView(icons, 34);
    header->addWidget(headerIcon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    name = new TextLabel({}, QtTheme::font(Theme::Typography::subheadline), ThemeColor::primary());
    subtitle_ = new TextLabel({}, captionFont(), ThemeColor::secondary());
    // The subtitle can be a long bundle path. Cutting its middle keeps both the start of the path
    // and the application's name at its end readable.
    subtitle_->setElideMode(Qt::ElideMiddle);
    titles->addWidget(name);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    // The icon and labels lie over the button, so a click that lands on them has to count as a
    // click on the button.
    backButton->passClicksThrough();
    back->setFixedWidth(headerWidth);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The callback may be unset; the button then does nothing.
        if (actions_.back) {
            actions_.back();
        }
    });
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    headerRow->addWidget(back);
    headerRow->addStretch(1);
    column->addLayout(headerRow);

    chart_ = new ProcessLoadChart;
    column->addWidget(chart_);

    auto* hierarchy = new QVBoxLayout;
    hierarchy->setSpacing(4);
    column->addLayout(hierarchy, 1);
    hierarchy->addWidget(new TextLabel(QStringLiteral("Process hierarchy"),
                                       QtTheme::interFont(Theme::Fonts::medium, 10), ThemeColor::secondary()));
    auto* disclosureButton = new PlainContentButton;
    disclosure = disclosureButton;
    auto* row = new QHBoxLayout(disclosure);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    disclosureIcon = new ProcessIconView(icons, 18);
    row->addWidget(disclosureIcon, 0, Qt::AlignVCenter);
    disclosureName = new ProcessOffenderNameLine;
    row->addWidget(disclosureName, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    disclosureShare = new TextLabel({}, QtTheme::font(Theme::Typography::monoSmall), ThemeColor::primary());
    // The fixed policy keeps the share at its own width, so a long name gives way instead of the
    // number.
    disclosureShare->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(disclosureShare, 0, Qt::AlignVCenter);
    disclosureChevron_ = new SymbolView("chevron.right", 9, ThemeColor::secondary(), 10);
    row->addWidget(disclosureChevron_, 0, Qt::AlignVCenter);
    disclosureButton->passClicksThrough();
    disclosure->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Toggles from the requested state, not from what is visible, so a second click during a fade
    // reverses it.
    connect(disclosure, &QAbstractButton::clicked, this, [this] { setProcessHierarchyExpanded(!expanded); });
    hierarchy->addWidget(disclosure);

    childStack = new QWidget;
    auto* childLayout = new QVBoxLayout(childStack);
    childLayout->setContentsMargins(0, 0, 0, 0);
    childLayout->setSpacing(4);
    childLayout->setAlignment(Qt::AlignTop);
    childList_ = new HiddenScrollerScrollView(childStack);
    childList_->setContentsMargins(0, 2, 0, 0);
    // Starts hidden to match expanded, which is false at first.
    childList_->hide();
    hierarchy->addWidget(childList_, 1);
    // While the list is hidden this stretch takes up the spare height, so the disclosure row stays
    // directly under its heading. Once shown, the list has the larger stretch factor and gets that
    // height instead.
    hierarchy->addStretch(0);

    // The action area at the bottom of the page.
    buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->setSpacing(8);
    // Both buttons lead to presentQuit; the flag alone decides the card's wording and the callback
    // that runs after confirmation.
    quit = new CompactButton(QStringLiteral("Quit App"), CompactButton::Role::normal, false,
                             [this] { presentQuit(false); });
    forceQuit = new CompactButton(QStringLiteral("Force Quit App"), CompactButton::Role::destructive, false,
                                  [this] { presentQuit(true); });
    buttonRow->addWidget(quit);
    buttonRow->addStretch(1);
    buttonRow->addWidget(forceQuit);
    page->addWidget(buttons);
    diagnosis = new TextLabel(QStringLiteral("System-owned load is shown for diagnosis only."), captionFont(),
                              ThemeColor::secondary(), 2);
    page->addWidget(diagnosis);
    failure = new TextLabel({}, captionFont(), Theme::Colors::systemRed);
    failure->hide();
    page->addWidget(failure);

    // Comes last because it also sets the visibility of the buttons and the note. They have this
    // page as parent by now; showing a widget without a parent would open it as a separate window.
    setOffender(offender);
}

void ProcessOffenderDetailView::setOffender(const ProcessOffender& offender) {
    // Stored first, because showChildren reads its rows from offender_ and not from the argument.
    offender_ = offender;
    headerIcon->setOffender(offender);
    name->setText(qt(offender.displayName()));
    subtitle_->setText(qt(subtitle(offender)));
    chart_->setHistory(offender.history(), offender.cpuPercent());
    disclosureIcon->setOffender(offender);
    disclosureName->setOffender(offender);
    disclosureShare->setText(formatPercent(offender.cpuPercent(), 2));
    // Buttons and note exclude each other: an application that can be terminated gets the buttons,
    // anything else gets the note.
    buttons->setVisible(offender.canTerminateApplication());
    diagnosis->setVisible(!offender.canTerminateApplication());
    // A failure note otherwise survives an update, so the next snapshot does not wipe it before it
    // is read. It goes once the consumer can no longer be quit from here, as there is then nothing
    // to retry.
    if (!offender.canTerminateApplication()) {
        failure->hide();
    }
    showChildren();
}

// Defined here because the unique_ptr member needs the complete EaseInOutAnimation type to destroy
// it. The animation is destroyed before QWidget deletes the child widgets that its callback uses.
ProcessOffenderDetailView::~ProcessOffenderDetailView() = default;

void ProcessOffenderDetailView::setProcessHierarchyExpanded(bool isExpanded) {
    // Set before any fade starts, so isProcessHierarchyExpanded reports the requested state at
    // once while the list may still be fading.
    expanded = isExpanded;
    disclosureChevron_->setSymbolName(expanded ? "chevron.down" : "chevron.right");
    if (!scheduler_) {
        childList_->setVisible(expanded);
        return;
    }
    // Has to be read before show() below: with no effect installed the opacity follows visibility,
    // so a hidden list would then report 1 and appear without fading in.
    const double from = childListOpacity();
    if (!childFade) {
        childFade = new QGraphicsOpacityEffect;
        childList_->setGraphicsEffect(childFade);
    }
    // Applied before the list is shown, so its first painted frame already has the starting
    // opacity.
    childFade->setOpacity(from);
    childList_->show();
    // Replaces a fade still under way, which the new one continues from its current value. Closing
    // at opacity 0.6 gives from = 0.6 and target = 0, so an eased value of 0.5 yields 0.6 + (0 -
    // 0.6) * 0.5 = 0.3.
    disclosureFade =
        std::make_unique<EaseInOutAnimation>(*scheduler_, Theme::Motion::quick, [this, from](double eased) {
            const double target = expanded ? 1 : 0;
            childFade->setOpacity(from + (target - from) * eased);
            if (eased < 1) {
                return;
            }
            // Settled: drawn directly again, or gone.
            childList_->setGraphicsEffect(nullptr);
            // Removing the effect from the widget also deleted it. The pointer must be cleared, or
            // childListOpacity and the next toggle would use a dead object.
            childFade = nullptr;
            childList_->setVisible(expanded);
        });
    disclosureFade->start();
}

double ProcessOffenderDetailView::childListOpacity() const {
    if (childFade) {
        return childFade->opacity();
    }
    // isVisibleTo asks whether the list would show if this page did, so the answer is right even
    // while the page itself is not on screen.
    return childList_->isVisibleTo(this) ? 1 : 0;
}

// Rows are reused, so a newer copy of the consumer keeps the list's scroll position.
void ProcessOffenderDetailView::showChildren() {
    const auto& children = offender_.children();
    // Rows are added and removed at the end only. Going from five children to three deletes the
    // last two rows; deleting a widget also takes it out of its layout.
    while (childRows.size() > children.size()) {
        delete childRows.back();
        childRows.pop_back();
    }
    while (childRows.size() < children.size()) {
        auto* row = new ChildRow(childStack);
        childStack->layout()->addWidget(row);
        childRows.push_back(row);
    }
    for (std::size_t index = 0; index < children.size(); ++index) {
        // Rows match children by position, not by process, so a row may show a different process
        // after an update. The cast holds because childRows receives nothing but ChildRow objects.
        static_cast<ChildRow*>(childRows[index])->setChild(children[index]);
    }
}

void ProcessOffenderDetailView::presentQuit(bool force) {
    // The consumer as it was when the button was pressed, even if a newer copy
    // arrives while the card is open.
    const ProcessOffender target = offender_;
    // The confirmation can outlive this page, so its action holds a guarded pointer that becomes
    // null when the page is deleted.
    QPointer<ProcessOffenderDetailView> self(this);
    presenters_.presentConfirmation(quitConfirmation(target, force, [self, target, force] {
        if (!self) {
            return;
        }
        const auto& request = force ? self->actions_.forceQuit : self->actions_.quit;
        // An unset callback counts as a refusal and leads to the failure note.
        const bool accepted = request && request(target);
        // Checked again because the request runs outside code, which may have deleted the page.
        if (!self) {
            return;
        }
        if (accepted) {
            self->failure->hide();
            if (self->actions_.back) {
                // Going back may delete the page, so nothing after this call touches it.
                self->actions_.back();
            }
            return;
        }
        // A refused request keeps the consumer in view and says so, rather
        // than going back as if it had quit.
        self->failure->setText(qt(target.displayName() + " did not quit."));
        self->failure->show();
    }));
}

} // namespace torrivane
