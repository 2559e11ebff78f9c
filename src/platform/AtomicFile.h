#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace torrivane {

// Files the program keeps for the user (history, preferences, diagnostic
// buffer). A write never leaves a half-written file: the bytes go to a new file
// beside the old one, are flushed, and the new file is renamed over the old.
class AtomicFile {
public:
    // Creates missing parent folders (readable by the user only), writes with
    // permissions 0600 and renames into place. False when anything failed; the
    // old file is then untouched and no temporary file is left behind.
    static bool write(const std::filesystem::path& path, std::string_view bytes);

    // The same, saying why it failed (an errno value in the generic category).
    // Without `createMissingFolders` a missing folder is a failure (ENOENT), as
    // for a file the user placed themselves.
    static bool writeReportingError(const std::filesystem::path& path, std::string_view bytes, std::error_code& error,
                                    bool createMissingFolders = true);

    // The whole file when it exists, is a regular file and is at most
    // `maximumBytes` long (readBoundedFile).
    static std::optional<std::string> read(const std::filesystem::path& path, std::size_t maximumBytes);

    // Moves an unreadable file aside as "<name>.corrupt", replacing an older
    // copy, so nothing the user had is destroyed without a trace.
    static bool moveAside(const std::filesystem::path& path);
    // Where `moveAside` puts the file.
    static std::filesystem::path asidePath(const std::filesystem::path& path);
};

} // namespace torrivane
