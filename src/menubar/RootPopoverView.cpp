/*
 * Holds two versions of the popover content in one layout and shows exactly one of them, following
 * the model's legal terms flag. Both are built up front, so a change of the flag swaps visibility
 * and announces a new size to the window around it.
 */
#include "menubar/RootPopoverView.h"

#include <QVBoxLayout>

namespace torrivane {

RootPopoverView::RootPopoverView(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons,
                                 PopoverActions actions, QWidget* parent)
    : QWidget(parent), model_(model), accepted_(new MenuBarContentView(model, scheduler, icons, actions, true, this)),
      preAcceptance_(new MenuBarContentView(model, scheduler, icons, actions, false, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(accepted_);
    layout->addWidget(preAcceptance_);
    setFixedWidth(panelWidth);
    connect(&model_, &AppModel::legalTermsAcceptedChanged, this, [this](bool accepted) { choose(accepted); });
    choose(model_.legalTermsAccepted());
}

// isHidden reads the explicit flag set by choose, so the answer is right even before the window is
// shown; isVisible would be false for both then.
MenuBarContentView& RootPopoverView::content() const {
    return accepted_->isHidden() ? *preAcceptance_ : *accepted_;
}

void RootPopoverView::choose(bool accepted) {
    accepted_->setVisible(accepted);
    preAcceptance_->setVisible(!accepted);
    updateGeometry();
}

int RootPopoverView::heightForWidth(int) const {
    // The layout returns -1 when nothing in it depends on the width; its size hint gives the
    // height then.
    const int height = layout()->heightForWidth(panelWidth);
    return height >= 0 ? height : layout()->sizeHint().height();
}

QSize RootPopoverView::sizeHint() const {
    return {panelWidth, heightForWidth(panelWidth)};
}

} // namespace torrivane
