#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LoginItem.h"

namespace torrivane {

// The login item as an XDG autostart entry, "autostart/torrivane.desktop" in
// the user's configuration folder: registered while that file exists and is
// not marked Hidden=true. The entry starts this program by its absolute path;
// it is written atomically and removed to unregister.
class AutostartLoginItem final : public LoginItem {
public:
    static constexpr std::string_view entryFileName = "torrivane.desktop";
    // The family of the errors this layer makes itself (besides POSIX ones).
    static constexpr std::string_view errorDomain = "AutostartLoginItemError";
    enum class Error {
        executableNotFound,    // this program's own file cannot be found
        noConfigurationFolder, // there is no home folder to keep the entry in
        executableNotWritable, // the program's path cannot be written in an entry
    };

    // `configurationFolder` is the user's ($XDG_CONFIG_HOME or ~/.config; empty
    // when unknown); `executable` gives this program's absolute path, or
    // nothing when the program's file cannot be found, each time it is asked.
    AutostartLoginItem(std::filesystem::path configurationFolder,
                       std::function<std::optional<std::string>()> executable);

    // This user's folder and this process's executable.
    static std::unique_ptr<AutostartLoginItem> forThisProgram();

    LoginItemStatus status() const override;
    std::optional<PlatformError> registerItem() override;
    std::optional<PlatformError> unregisterItem() override;

    std::filesystem::path entryFile() const;

    // The entry that starts `executable`; nothing when the path holds what a
    // desktop entry cannot carry (invalid UTF-8, control characters other
    // than line breaks and tabs).
    static std::optional<std::string> entryText(std::string_view executable);

    // One argument of an Exec value: in double quotes, with " ` $ \ escaped
    // by a backslash and "%" doubled, then the string escapes of a desktop
    // entry value applied on top (so a backslash ends up as four).
    static std::string quotedExecArgument(std::string_view argument);

    // The target of /proc/self/exe when it is still an executable file.
    static std::optional<std::string> thisExecutable();

    static PlatformError error(Error error);

private:
    std::filesystem::path configurationFolder_;
    std::function<std::optional<std::string>()> executable_;
};

} // namespace torrivane
