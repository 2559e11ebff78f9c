#pragma once

#include <optional>

#include <QRect>
#include <QSize>
#include <QWidget>

#include "app/AppModel.h"
#include "app/Scheduler.h"
#include "menubar/MenuBarContentView.h"
#include "platform/StatusItemBackend.h"

namespace torrivane {

class RootPopoverView;

// The frameless panel the status item opens: the root popover view on the
// popover background, placed under the item. Ctrl+Q quits from it.
class PopoverWindow : public QWidget {
    Q_OBJECT

public:
    // Between the item and the panel.
    static constexpr int gap = 4;
    static constexpr double cornerRadius = 10;

    PopoverWindow(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons, PopoverActions actions);

    // Where the panel of `size` goes for an item at `anchor`: centred under
    // it, or above it when the item lies in the lower half of the screen (a
    // bottom panel), kept inside the screen's available area.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& available);

    // Places the panel for the item at `anchor` and shows it in front.
    void showAt(const StatusItemAnchor& anchor);

    RootPopoverView& root() const { return *root_; }

signals:
    // The panel lost the keyboard focus to another window or application.
    void deactivated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitToContent();

    RootPopoverView* root_;
    PopoverActions actions_;
    std::optional<StatusItemAnchor> anchor_;
};

} // namespace torrivane
