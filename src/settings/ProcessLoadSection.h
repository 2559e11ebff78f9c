#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "sensing/ProcessOffenderModel.h"
#include "settings/SettingsConfirmation.h"

class QVBoxLayout;

namespace torrivane {

class ApplicationIconSource;
class ProcessLoadEmptyState;
class ProcessOffenderDetailView;
class ProcessOffenderRowsList;
class Scheduler;

// The CPU tab's section: the open consumer's page (the live copy from the
// snapshot, else the retained copy), or, with nothing open, the snapshot's
// state or its consumers above 0 % with the indexing note.
class ProcessLoadSection : public QWidget {
    Q_OBJECT

public:
    // Quits (or force-quits) the consumer's application; whether it was asked.
    using QuitAction = std::function<bool(const ProcessOffender&, bool force)>;

    static constexpr const char* indexingNoteText =
        "Spotlight or setup work is active. This usually settles on its own.";

    ProcessLoadSection(QuitAction quit, SettingsPresenters presenters, const ApplicationIconSource* icons,
                       Scheduler* scheduler = nullptr, QWidget* parent = nullptr);

    void showContent(const ProcessOffenderSnapshot& snapshot, const std::optional<std::string>& selectedOffenderID,
                     const std::optional<ProcessOffender>& retainedSelectedOffender);

    // What is shown; each absent while another content is.
    ProcessOffenderDetailView* detailView() const { return detail; }
    ProcessOffenderRowsList* rowsList() const { return rows; }
    // The state text while one is shown.
    std::optional<QString> emptyStateText() const;
    bool showsIndexingNote() const;

signals:
    void offenderChosen(const torrivane::ProcessOffender& offender);
    void backRequested();

private:
    void showDetail(const ProcessOffender& offender);
    void showEmptyState(const QString& text);
    void showRows(const ProcessOffenderSnapshot& snapshot);

    QuitAction quit_;
    SettingsPresenters presenters_;
    const ApplicationIconSource* icons_;
    Scheduler* scheduler_;
    QVBoxLayout* layout_;
    ProcessOffenderDetailView* detail = nullptr;
    ProcessOffenderRowsList* rows = nullptr;
    ProcessLoadEmptyState* emptyState = nullptr;
    QWidget* indexingNote = nullptr;
};

} // namespace torrivane
