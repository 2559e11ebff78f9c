#pragma once

#include <vector>

#include <QAbstractButton>

#include "app/AppSettings.h"

class QMenu;

namespace torrivane {

// A menu-style picker of what the menu-bar label shows: the current mode's
// symbol and title; a click opens the offered modes. `setModes` and
// `setSelection` show the owner's values and report nothing; only a choice
// from the menu emits `chosenByUser`.
class MenuBarInfoPicker : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int pickerWidth = 156;

    MenuBarInfoPicker(std::vector<MenuBarInfoMode> modes, MenuBarInfoMode selection, QWidget* parent = nullptr);

    const std::vector<MenuBarInfoMode>& modes() const { return modes_; }
    MenuBarInfoMode selection() const { return selection_; }
    void setModes(std::vector<MenuBarInfoMode> modes);
    void setSelection(MenuBarInfoMode mode);
    // The menu as it opens: one checkable entry per offered mode.
    QMenu* menu() const { return menu_; }

    // The symbol shown with a mode: "flame", "speedometer", "thermometer.medium".
    static std::string_view symbolName(MenuBarInfoMode mode);

    QSize sizeHint() const override;

signals:
    void chosenByUser(torrivane::MenuBarInfoMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu();
    void openMenu();

    std::vector<MenuBarInfoMode> modes_;
    MenuBarInfoMode selection_;
    QMenu* menu_;
};

} // namespace torrivane
