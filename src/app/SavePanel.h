#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torrivane {

// What a save panel asks the user.
struct SavePanelRequest {
    std::string title;
    std::string proposedFileName;
    // The only kind of file it offers, by name and file-name extension.
    std::string contentTypeName;
    std::vector<std::string> allowedExtensions;
    bool canCreateDirectories = true;

    bool operator==(const SavePanelRequest&) const = default;
};

// A modal panel in which the user picks where to save a file. Main thread.
class SavePanel {
public:
    virtual ~SavePanel() = default;

    // The location the user confirmed; nothing when they cancelled.
    virtual std::optional<std::filesystem::path> run(const SavePanelRequest& request) = 0;
};

} // namespace torrivane
