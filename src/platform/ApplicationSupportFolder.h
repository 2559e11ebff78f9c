#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace torrivane {

// The per-user folder where the program keeps its own files (the history, the
// diagnostic buffer): "$XDG_DATA_HOME", or "<home>/.local/share" when the
// variable is unset, empty or not absolute. Components add "Torrivane" and
// their file name. Empty when no absolute home folder is known either, so a
// caller writes nothing rather than into the working folder.
std::filesystem::path applicationSupportFolder(std::optional<std::string_view> dataHome,
                                               std::optional<std::string_view> home);

// The same from this process's environment ($XDG_DATA_HOME, $HOME, then the
// user's password entry). The one place that reads them.
std::filesystem::path applicationSupportFolder();

} // namespace torrivane
