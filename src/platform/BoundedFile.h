#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace torrivane {

// Reads a file that comes from outside (kernel files, desktop entries,
// application bundles) without trusting it: the whole file when it exists, is
// a regular file and is at most `maximumBytes` long; nothing otherwise. A FIFO
// or device put where a file is expected is never opened for reading.
std::optional<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t maximumBytes);

} // namespace torrivane
