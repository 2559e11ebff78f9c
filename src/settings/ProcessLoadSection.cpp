/*
 * Switches one layout between a consumer's detail page, a list of busy consumers and a one-line
 * message. showContent picks the view, and the matching show method drops the contents that don't
 * belong before creating or updating its own. The content pointers double as the state: null means
 * not shown, which is also what the query methods test. Repeated calls for the same view reuse its
 * widget, so a refresh doesn't rebuild it.
 */
#include "settings/ProcessLoadSection.h"

#include <algorithm>

#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/ProcessLoadEmptyState.h"
#include "settings/ProcessOffenderDetailView.h"
#include "settings/ProcessOffenderRowsList.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

// The result points into the snapshot's own list, so it may be used only while that snapshot is
// alive and unchanged; null means the consumer is not in it.
const ProcessOffender* findOffender(const ProcessOffenderSnapshot& snapshot, const std::string& id) {
    const auto found = std::find_if(snapshot.offenders.begin(), snapshot.offenders.end(),
                                    [&id](const ProcessOffender& offender) { return offender.id() == id; });
    return found == snapshot.offenders.end() ? nullptr : &*found;
}

// Contents go away later: the click that changes them may come from inside them.
template <typename Widget> void drop(Widget*& widget) {
    if (widget) {
        // Deletion waits for the event loop, so hiding now keeps old and new contents from showing
        // together. Clearing the pointer makes the next show method create a fresh widget instead
        // of reusing a dying one.
        widget->hide();
        widget->deleteLater();
        widget = nullptr;
    }
}

} // namespace

ProcessLoadSection::ProcessLoadSection(QuitAction quit, SettingsPresenters presenters,
                                       const ApplicationIconSource* icons, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent), quit_(std::move(quit)), presenters_(std::move(presenters)), icons_(icons), scheduler_(scheduler),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
}

void ProcessLoadSection::showContent(const ProcessOffenderSnapshot& snapshot,
                                     const std::optional<std::string>& selectedOffenderID,
                                     const std::optional<ProcessOffender>& retainedSelectedOffender) {
    // The selection is tested before the state, so an open page isn't replaced by the collecting
    // or unavailable message. Live data wins, then the retained copy; the refresh message appears
    // only when neither exists.
    if (selectedOffenderID) {
        // An open consumer stays on screen whatever state the sampling is in.
        if (const ProcessOffender* live = findOffender(snapshot, *selectedOffenderID)) {
            showDetail(*live);
        } else if (retainedSelectedOffender) {
            showDetail(*retainedSelectedOffender);
        } else {
            showEmptyState(QStringLiteral("Refreshing CPU data..."));
        }
        return;
    }
    switch (snapshot.state) {
    case ProcessOffenderSnapshotState::unavailable:
        showEmptyState(QStringLiteral("CPU data unavailable"));
        return;
    case ProcessOffenderSnapshotState::collecting:
        showEmptyState(QStringLiteral("Collecting CPU data..."));
        return;
    case ProcessOffenderSnapshotState::ready:
        showRows(snapshot);
        return;
    }
}

void ProcessLoadSection::showDetail(const ProcessOffender& offender) {
    drop(rows);
    drop(emptyState);
    drop(indexingNote);
    // The same consumer's newer copy updates the page in place.
    if (detail && detail->offender().id() == offender.id()) {
        detail->setOffender(offender);
        return;
    }
    // Reached with another consumer's page or none; dropping a null pointer does nothing, so both
    // cases share this path.
    drop(detail);
    ProcessOffenderDetailView::Actions actions;
    actions.back = [this] { emit backRequested(); };
    // The second argument tells an ordinary quit (false) from a forced one (true). An empty quit
    // action makes both report false instead of being called.
    actions.quit = [this](const ProcessOffender& target) { return quit_ && quit_(target, false); };
    actions.forceQuit = [this](const ProcessOffender& target) { return quit_ && quit_(target, true); };
    detail = new ProcessOffenderDetailView(offender, std::move(actions), presenters_, icons_, scheduler_, this);
    layout_->addWidget(detail, 1);
}

void ProcessLoadSection::showEmptyState(const QString& text) {
    drop(detail);
    drop(rows);
    drop(indexingNote);
    // An existing message is kept and only its text changes, so going from collecting to
    // unavailable swaps no widget.
    if (!emptyState) {
        emptyState = new ProcessLoadEmptyState(text, this);
        layout_->addWidget(emptyState, 0, Qt::AlignTop);
    }
    emptyState->label()->setText(text);
}

void ProcessLoadSection::showRows(const ProcessOffenderSnapshot& snapshot) {
    std::vector<ProcessOffender> busy;
    // Only shares above 0 are listed: 0.1 stays, 0 goes. The snapshot's order is preserved.
    std::copy_if(snapshot.offenders.begin(), snapshot.offenders.end(), std::back_inserter(busy),
                 [](const ProcessOffender& offender) { return offender.cpuPercent() > 0; });
    // This must come before the drops below, because the message takes over the whole section and
    // clears the list and the note itself.
    if (busy.empty()) {
        showEmptyState(QStringLiteral("No meaningful CPU usage right now"));
        return;
    }
    drop(detail);
    drop(emptyState);
    if (!rows) {
        rows = new ProcessOffenderRowsList(icons_, this);
        connect(rows, &ProcessOffenderRowsList::offenderChosen, this, &ProcessLoadSection::offenderChosen);
        // Index 0 puts the list above dropped contents that are still in the layout awaiting
        // deletion; the note is appended after it.
        layout_->insertWidget(0, rows);
    }
    rows->setOffenders(busy);
    // The note is built once and survives refreshes while the flag stays set; when the flag
    // clears, the branch below removes it.
    if (snapshot.isIndexingOrSetupLikely && !indexingNote) {
        indexingNote = new QWidget(this);
        auto* noteLayout = new QVBoxLayout(indexingNote);
        noteLayout->setContentsMargins(0, 2, 0, 0);
        noteLayout->addWidget(new TextLabel(QString::fromUtf8(indexingNoteText),
                                            QtTheme::font(Theme::Typography::caption), ThemeColor::secondary(), 2));
        layout_->addWidget(indexingNote);
    } else if (!snapshot.isIndexingOrSetupLikely) {
        drop(indexingNote);
    }
}

std::optional<QString> ProcessLoadSection::emptyStateText() const {
    // No value means that the page or list is showing, or nothing yet, which differs from a
    // message with empty text.
    if (!emptyState) {
        return std::nullopt;
    }
    return emptyState->label()->text();
}

bool ProcessLoadSection::showsIndexingNote() const {
    return indexingNote != nullptr;
}

} // namespace torrivane
