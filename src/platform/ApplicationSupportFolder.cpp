/*
 * Finds the user's data and configuration folders from the environment, with the password database
 * as the fallback for the home folder. The overloads without parameters read the variables and
 * hand them to those with parameters, which choose by the values alone and touch neither the
 * environment nor the disk. They only build paths and create no folder.
 */
#include "platform/ApplicationSupportFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace torrivane {

namespace {

bool isAbsolute(std::optional<std::string_view> folder) {
    return folder && !folder->empty() && folder->front() == '/';
}

std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

std::optional<std::string> passwordHome() {
    // sysconf gives -1 when the system states no limit, so 16384 bytes are used then.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    // pw_dir points into buffer, so it is copied before buffer is destroyed.
    return std::string(found->pw_dir);
}

} // namespace

std::filesystem::path applicationSupportFolder(std::optional<std::string_view> dataHome,
                                               std::optional<std::string_view> home) {
    if (isAbsolute(dataHome)) {
        return std::filesystem::path(*dataHome);
    }
    if (isAbsolute(home)) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    return {};
}

std::filesystem::path applicationSupportFolder() {
    // Kept in a named variable because the view passed below points into it.
    const std::optional<std::string> home = homeFolder();
    return applicationSupportFolder(environmentValue("XDG_DATA_HOME"),
                                    home ? std::optional<std::string_view>(*home) : std::nullopt);
}

std::filesystem::path configurationFolder(std::optional<std::string_view> configHome,
                                          std::optional<std::string_view> home) {
    if (isAbsolute(configHome)) {
        return std::filesystem::path(*configHome);
    }
    if (isAbsolute(home)) {
        return std::filesystem::path(*home) / ".config";
    }
    return {};
}

std::filesystem::path configurationFolder() {
    const std::optional<std::string> home = homeFolder();
    return configurationFolder(environmentValue("XDG_CONFIG_HOME"),
                               home ? std::optional<std::string_view>(*home) : std::nullopt);
}

std::optional<std::string> homeFolder() {
    const std::optional<std::string_view> home = environmentValue("HOME");
    if (isAbsolute(home)) {
        return std::string(*home);
    }
    return passwordHome();
}

} // namespace torrivane
