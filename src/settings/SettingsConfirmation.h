#pragma once

#include <functional>
#include <string>

#include <QUuid>

namespace torrivane {

// One request to confirm an action, shown as a card inside the settings
// window. Every request has a new random id.
struct SettingsConfirmation {
    enum class Role { normal, destructive };

    QUuid id;
    std::string title;
    std::string message;
    std::string confirmTitle;
    std::string cancelTitle;
    Role role = Role::normal;
    // What confirming does; runs on the main thread, after the card is gone.
    std::function<void()> action;
};

// How a page asks the settings window to show its overlays. The default ones
// do nothing, so a page shown outside the window may call them harmlessly.
struct SettingsPresenters {
    // Shows the card, replacing one already shown.
    std::function<void(SettingsConfirmation)> presentConfirmation = [](SettingsConfirmation) {};
    std::function<void()> presentAbout = [] {};
};

} // namespace torrivane
