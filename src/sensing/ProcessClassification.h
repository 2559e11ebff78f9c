#pragma once

#include <array>
#include <string_view>
#include <unordered_set>

namespace torrivane {

// The fixed tables that classify a process (the classification itself is
// `ProcessOffenderAggregator::category`). They name other parties' processes
// and applications and are used exactly as they stand.

// Name sets, matched exactly against the lower-cased process name. Each is
// made on first use (safe from any thread) and never changed.
const std::unordered_set<std::string_view>& indexingProcessNames();
const std::unordered_set<std::string_view>& softwareUpdateProcessNames();
const std::unordered_set<std::string_view>& securityProcessNames();
// The software-update and security names together.
const std::unordered_set<std::string_view>& backgroundServiceProcessNames();

// Substring lists, each entry tested anywhere in a lower-cased string, in this order.
inline constexpr auto browserBundleIdentifiers = std::to_array<std::string_view>({
    "com.google.chrome",
    "com.apple.safari",
    "org.mozilla.firefox",
    "com.microsoft.edgemac",
    "com.brave.browser",
    "com.operasoftware",
});
inline constexpr auto browserKeywords = std::to_array<std::string_view>({
    "chrome",
    "safari",
    "firefox",
    "edge",
    "brave",
    "opera",
});
inline constexpr auto developerBundleIdentifiers = std::to_array<std::string_view>({
    "com.apple.dt.xcode",
    "com.microsoft.vscode",
    "com.todesktop.230313mzl4w4u92",
    "com.github.wez.wezterm",
    "com.googlecode.iterm2",
});
inline constexpr auto developerKeywords = std::to_array<std::string_view>({
    "xcode",
    "xcodebuild",
    "swift-frontend",
    "sourcekit",
    "codex",
    "visual studio code",
    "node",
    "clang",
});

} // namespace torrivane
