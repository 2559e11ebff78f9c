/*
 * Translates stored preference strings into current enum values, mapping retired spellings to
 * their replacements, and supplies the mode picker with its choices and titles.
 */
#include "app/AppSettings.h"

namespace torrivane {

std::optional<MenuBarInfoMode> menuBarInfoMode(std::string_view storedValue) {
    const auto mode = fromRawValue<MenuBarInfoMode>(storedValue);
    // When no mode was recognised both comparisons are false, and the empty result is returned
    // below.
    if (mode == MenuBarInfoMode::thermalScore || mode == MenuBarInfoMode::compactAlertOnly) {
        return MenuBarInfoMode::thermalStatus;
    }
    return mode;
}

std::vector<MenuBarInfoMode> options(bool experimentalSensorsEnabled) {
    std::vector<MenuBarInfoMode> modes(selectableModes.begin(), selectableModes.end());
    // With the sensors off the list is none and thermalStatus, in that order.
    if (!experimentalSensorsEnabled) {
        std::erase(modes, MenuBarInfoMode::temperature);
    }
    return modes;
}

std::string_view title(MenuBarInfoMode mode) {
    switch (mode) {
    case MenuBarInfoMode::none:
        return "Icon Only";
    case MenuBarInfoMode::thermalStatus:
        return "Thermal Status";
    case MenuBarInfoMode::temperature:
        return "Temperature";
    case MenuBarInfoMode::thermalScore:
        return "Thermal Score";
    case MenuBarInfoMode::compactAlertOnly:
        return "Alerts Only";
    }
    // Reached only by a value outside the enumerators, since the switch covers each of them.
    return "Icon Only";
}

std::optional<NotificationMinimumLevel> notificationMinimumLevel(std::string_view storedValue) {
    // Checked before the lookup because the raw value table has no "throttling" entry.
    if (storedValue == "throttling") {
        return NotificationMinimumLevel::serious;
    }
    return fromRawValue<NotificationMinimumLevel>(storedValue);
}

} // namespace torrivane
