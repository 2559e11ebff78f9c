#pragma once

#include <QWidget>

#include "app/AppModel.h"
#include "app/Scheduler.h"
#include "menubar/MenuBarContentView.h"

namespace torrivane {

// The popover's root: the full content once the terms are accepted, the
// short one before, 240 pixels wide.
class RootPopoverView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 240;

    RootPopoverView(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons, PopoverActions actions,
                    QWidget* parent = nullptr);

    // The content on screen now.
    MenuBarContentView& content() const;
    MenuBarContentView& acceptedContent() const { return *accepted_; }
    MenuBarContentView& preAcceptanceContent() const { return *preAcceptance_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    void choose(bool accepted);

    AppModel& model_;
    MenuBarContentView* accepted_;
    MenuBarContentView* preAcceptance_;
};

} // namespace torrivane
