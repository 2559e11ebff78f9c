#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torrivane {

// Where an application's icon is found: a name for the desktop's icon theme
// ("firefox") or the machine path of an image file.
struct ApplicationIcon {
    std::optional<std::string> themeName;
    std::optional<std::string> filePath;

    bool operator==(const ApplicationIcon&) const = default;
};

// The icons of installed applications. Main thread; a lookup reads at most
// one small file.
class ApplicationIconSource {
public:
    virtual ~ApplicationIconSource() = default;

    // The icon of the application described at `applicationPath` (an ".app"
    // folder or a desktop entry); nothing when it names none.
    virtual std::optional<ApplicationIcon> icon(std::string_view applicationPath) const = 0;
};

} // namespace torrivane
