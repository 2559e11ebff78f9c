#pragma once

#include <functional>
#include <optional>

#include "sensing/ProcessOffenderModel.h"
#include "settings/PlainContentButton.h"
#include "settings/ThemeColor.h"

namespace torrivane {

class ApplicationIconSource;
class ProcessIconView;
class ProcessOffenderNameLine;
class SymbolView;
class TextLabel;

// One consumer of the CPU list, 28 points high across the width: icon, name
// with its process-count badge, CPU share and a chevron. A click anywhere on
// it, gaps included, opens the consumer.
class ProcessOffenderRow : public PlainContentButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int iconSize = 18;

    ProcessOffenderRow(const ApplicationIconSource* icons, QWidget* parent = nullptr);

    void setOffender(const ProcessOffender& offender);
    const std::optional<ProcessOffender>& offender() const { return offender_; }

    ProcessOffenderNameLine* nameLine() const { return nameLine_; }
    TextLabel* shareLabel() const { return share; }
    SymbolView* chevron() const { return chevron_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    std::optional<ProcessOffender> offender_;
    ProcessIconView* icon;
    ProcessOffenderNameLine* nameLine_;
    TextLabel* share;
    SymbolView* chevron_;
};

// The colour of the list's chevrons: the tertiary label colour.
ThemeColor tertiaryLabelColor();

} // namespace torrivane
