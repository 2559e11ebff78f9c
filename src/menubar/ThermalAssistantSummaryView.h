#pragma once

#include <QWidget>

#include "app/Scheduler.h"
#include "app/ThermalAssistantPresentation.h"

namespace torrivane {

class PopoverText;
class ThermalAssistantTipView;

// The popover's status line (symbol, status name, chip temperature) and,
// when there is an action message, the tip or the plain note below it.
class ThermalAssistantSummaryView : public QWidget {
    Q_OBJECT

public:
    explicit ThermalAssistantSummaryView(Scheduler& scheduler, QWidget* parent = nullptr);

    void setPresentation(const ThermalAssistantPresentation& presentation);
    const ThermalAssistantPresentation& presentation() const { return presentation_; }

    // The message line's text: the trend label and " - " before the message.
    static std::optional<std::string> messageText(const ThermalAssistantPresentation& presentation);

    ThermalAssistantTipView& tip() const { return *tip_; }
    PopoverText& note() const { return *note_; }
    // The status line's rectangle in this view.
    QRect statusLineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    ThermalAssistantPresentation presentation_;
    QWidget* statusLine_;
    ThermalAssistantTipView* tip_;
    PopoverText* note_;
};

} // namespace torrivane
