#pragma once

#include <functional>

#include "settings/SettingsConfirmation.h"
#include "settings/SettingsModalBackdrop.h"

namespace torrivane {

class CapsuleButton;

// The confirmation card over the dimmed window: title, message, the confirm
// button above the cancel button. Confirming first calls `dismiss`, then runs
// the request's action; cancelling only calls `dismiss`. Nothing else closes it.
class SettingsConfirmationOverlay : public SettingsModalBackdrop {
    Q_OBJECT

public:
    SettingsConfirmationOverlay(SettingsConfirmation confirmation, std::function<void()> dismiss, QWidget* parent);

    const SettingsConfirmation& confirmation() const { return confirmation_; }
    CapsuleButton* confirmButton() const { return confirmButton_; }
    CapsuleButton* cancelButton() const { return cancelButton_; }

private:
    SettingsConfirmation confirmation_;
    std::function<void()> dismiss_;
    CapsuleButton* confirmButton_;
    CapsuleButton* cancelButton_;
};

} // namespace torrivane
