#pragma once

#include <QAbstractButton>

#include "settings/SettingsTab.h"

namespace torrivane {

// One button of the settings tab bar: the tab's symbol over its title, in the
// accent when selected and in the secondary colour otherwise. The whole
// 54 x 40 rectangle takes the click.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize buttonSize{54, 40};

    explicit SettingsTabButton(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    // The colour its symbol and title are drawn in.
    QColor foreground() const;

    QSize sizeHint() const override { return buttonSize; }
    QSize minimumSizeHint() const override { return buttonSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab tab_;
    bool isSelected_ = false;
};

} // namespace torrivane
