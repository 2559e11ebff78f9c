#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "base/RawValue.h"

namespace torrivane {

// The settings window's tabs, in the order of its tab bar.
enum class SettingsTab { thermal, monitoring, cpu, system };

template <> struct RawValueTable<SettingsTab> {
    static constexpr std::array<std::pair<SettingsTab, std::string_view>, 4> entries{{
        {SettingsTab::thermal, "thermal"},
        {SettingsTab::monitoring, "monitoring"},
        {SettingsTab::cpu, "cpu"},
        {SettingsTab::system, "system"},
    }};
};

inline constexpr std::array<SettingsTab, 4> allSettingsTabs{SettingsTab::thermal, SettingsTab::monitoring,
                                                            SettingsTab::cpu, SettingsTab::system};

// The tab's name in the header and under its button: "Info" for `thermal`.
std::string_view title(SettingsTab tab);
// The symbol of its button.
std::string_view symbolName(SettingsTab tab);

} // namespace torrivane
