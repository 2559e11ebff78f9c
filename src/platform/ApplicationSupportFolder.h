#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torrivane {

// The per-user folder where the program keeps its own files (the history, the
// diagnostic buffer): "$XDG_DATA_HOME", or "<home>/.local/share" when the
// variable is unset, empty or not absolute. Components add "Torrivane" and
// their file name. Empty when no absolute home folder is known either, so a
// caller writes nothing rather than into the working folder.
std::filesystem::path applicationSupportFolder(std::optional<std::string_view> dataHome,
                                               std::optional<std::string_view> home);

// The same from this process's environment ($XDG_DATA_HOME and homeFolder()).
std::filesystem::path applicationSupportFolder();

// The per-user folder of configuration files (preferences, autostart
// entries): "$XDG_CONFIG_HOME", or "<home>/.config" when the variable is unset,
// empty or not absolute; empty when no absolute home folder is known either.
std::filesystem::path configurationFolder(std::optional<std::string_view> configHome,
                                          std::optional<std::string_view> home);

// The same from this process's environment ($XDG_CONFIG_HOME and homeFolder()).
std::filesystem::path configurationFolder();

// This user's home folder: $HOME when it is absolute, else the password
// entry's, for processes started without $HOME. The one place that reads them.
std::optional<std::string> homeFolder();

} // namespace torrivane
