/*
 * Keeps one row widget per consumer and moves the stack holding them into or out of a scroll view
 * as the count crosses the limit. The rows stay in the same stack throughout, so the switch does
 * not rebuild them.
 */
#include "settings/ProcessOffenderRowsList.h"

#include <QVBoxLayout>

#include "settings/HiddenScrollerScrollView.h"
#include "settings/ProcessOffenderRow.h"

namespace torrivane {

ProcessOffenderRowsList::ProcessOffenderRowsList(const ApplicationIconSource* icons, QWidget* parent)
    : QWidget(parent), icons_(icons), outer(new QVBoxLayout(this)), stack(new QWidget),
      stackLayout(new QVBoxLayout(stack)) {
    outer->setContentsMargins(0, 0, 0, 0);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(4);
    stackLayout->setAlignment(Qt::AlignTop);
    outer->addWidget(stack);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProcessOffenderRowsList::setOffenders(const std::vector<ProcessOffender>& offenders) {
    while (rows_.size() > offenders.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < offenders.size()) {
        auto* row = new ProcessOffenderRow(icons_, stack);
        // Reads the consumer at click time, so a reused row reports the one it shows now.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (row->offender()) {
                emit offenderChosen(*row->offender());
            }
        });
        stackLayout->addWidget(row);
        rows_.push_back(row);
    }
    for (std::size_t index = 0; index < offenders.size(); ++index) {
        rows_[index]->setOffender(offenders[index]);
    }

    // Ten rows need 10 * 28 + 9 * 4 = 316 points, exactly the scrolling height; an eleventh would
    // need 348.
    const bool scrolls = offenders.size() >= scrollingRowCount;
    if (scrolls && !scrollView_) {
        outer->removeWidget(stack);
        scrollView_ = new HiddenScrollerScrollView(stack);
        scrollView_->setFixedHeight(scrollingHeight);
        outer->addWidget(scrollView_);
    } else if (!scrolls && scrollView_) {
        // Takes the stack back first, since deleting the view would delete its content too.
        // Reparenting hides the stack, hence show() after it is in the layout.
        scrollView_->takeWidget();
        outer->addWidget(stack);
        stack->show();
        delete scrollView_;
        scrollView_ = nullptr;
    }
    updateGeometry();
}

} // namespace torrivane
