/*
 * Maps a settings tab to its title and to its symbol's name. Both functions return views of string
 * literals, which stay valid for the whole run.
 */
#include "settings/SettingsTab.h"

namespace torrivane {

std::string_view title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::thermal:
        return "Info";
    case SettingsTab::monitoring:
        return "Monitoring";
    case SettingsTab::cpu:
        return "CPU";
    case SettingsTab::system:
        return "System";
    }
    // Reached only by a value outside the enum, which gets the same title as `thermal`.
    return "Info";
}

std::string_view symbolName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::thermal:
        return "info.circle";
    case SettingsTab::monitoring:
        return "chart.xyaxis.line";
    case SettingsTab::cpu:
        return "cpu";
    case SettingsTab::system:
        return "gearshape";
    }
    return "info.circle";
}

} // namespace torrivane
