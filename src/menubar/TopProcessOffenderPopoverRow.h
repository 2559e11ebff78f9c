/*
 * Declares a popover row that is given its process through setOffender and keeps just the
 * percentage of it as a plain number.
 */
#pragma once

#include <optional>

#include <QWidget>

#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

class ApplicationIconSource;
class PopoverText;
class ProcessIconView;

// "Highest CPU Usage": the consumer ranked first, its icon, name and share.
class TopProcessOffenderPopoverRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSize = 18;

    explicit TopProcessOffenderPopoverRow(const ApplicationIconSource* icons, QWidget* parent = nullptr);

    void setOffender(const ProcessOffender& offender);

    const PopoverText& caption() const { return *caption_; }
    const PopoverText& name() const { return *name_; }
    const PopoverText& share() const { return *share_; }
    const ProcessIconView& icon() const { return *icon_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void formatShare();

    // The layout makes these four widgets children of the row, which deletes them with itself.
    PopoverText* caption_;
    ProcessIconView* icon_;
    PopoverText* name_;
    PopoverText* share_;
    // Kept so that changeEvent can format the share again without a new offender.
    double cpuPercent_ = 0;
};

} // namespace torrivane
