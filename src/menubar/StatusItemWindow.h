#pragma once

#include <functional>

#include <QWidget>

#include "platform/StatusItemBackend.h"

namespace torrivane {

// The status button in a small window of its own, for desktops without a
// panel that hosts items: frameless, above other windows, at the top right
// of the primary screen's available area. A click opens the popover under it.
class StatusItemWindow : public QWidget, public StatusItemBackend {
    Q_OBJECT

public:
    // Around the drawn button.
    static constexpr int padding = 3;

    explicit StatusItemWindow(QWidget* parent = nullptr);

    void apply(const StatusItemButton& button) override;
    void setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) override;

    const StatusItemButton& shownButton() const { return button_; }
    // Keeps the window at the top right of the primary screen.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    StatusItemButton button_;
    bool applied_ = false;
    std::function<void(const StatusItemAnchor&)> activationHandler_;
};

} // namespace torrivane
