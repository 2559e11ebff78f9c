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

// The home folder of the password entry, for processes started without $HOME.
std::optional<std::string> passwordHome() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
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
    std::optional<std::string_view> home = environmentValue("HOME");
    std::optional<std::string> fromPassword;
    if (!isAbsolute(home)) {
        fromPassword = passwordHome();
        home = fromPassword ? std::optional<std::string_view>(*fromPassword) : std::nullopt;
    }
    return applicationSupportFolder(environmentValue("XDG_DATA_HOME"), home);
}

} // namespace torrivane
