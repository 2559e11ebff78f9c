#pragma once

#include <vector>

#include <QWidget>

#include "sensing/ProcessOffenderModel.h"

class QVBoxLayout;

namespace torrivane {

class ApplicationIconSource;
class HiddenScrollerScrollView;
class ProcessOffenderRow;

// The consumers as rows 4 points apart. From eleven rows on they scroll
// inside a fixed 316-point area without visible scrollers, so a long list
// does not grow the page. Rows are reused when the list changes, so the
// scroll position stays.
class ProcessOffenderRowsList : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t scrollingRowCount = 11;
    static constexpr int scrollingHeight = 316;

    explicit ProcessOffenderRowsList(const ApplicationIconSource* icons, QWidget* parent = nullptr);

    void setOffenders(const std::vector<ProcessOffender>& offenders);

    const std::vector<ProcessOffenderRow*>& rows() const { return rows_; }
    // Present while the rows scroll.
    HiddenScrollerScrollView* scrollView() const { return scrollView_; }

signals:
    void offenderChosen(const torrivane::ProcessOffender& offender);

private:
    const ApplicationIconSource* icons_;
    QVBoxLayout* outer;
    QWidget* stack;
    QVBoxLayout* stackLayout;
    HiddenScrollerScrollView* scrollView_ = nullptr;
    std::vector<ProcessOffenderRow*> rows_;
};

} // namespace torrivane
