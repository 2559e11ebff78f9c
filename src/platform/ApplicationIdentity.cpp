/*
 * Works out which application a process belongs to, from its executable path first and from the
 * application directory second. ofProcess tries ofExecutable, which cleans the path, cuts it at
 * the first .app folder and opens that bundle through the directory; only when that gives nothing
 * does it ask for a desktop application. Names and identifiers pass through validUTF8 or
 * desktopDisplayName on the way out. Nothing is kept between calls, so a result depends on the
 * arguments and the directory's answers.
 */
#include "platform/ApplicationIdentity.h"

#include <algorithm>
#include <vector>

#include "base/UnicodeText.h"

namespace torrivane {
namespace {

constexpr std::size_t maximumDesktopNameCharacters = 128;

std::optional<std::string> validText(const std::optional<std::string>& text) {
    return text ? std::optional<std::string>(validUTF8(*text)) : std::nullopt;
}

std::string trimmedControls(std::string_view text) {
    return std::string(trimmingControlAndFormatCharacters(text));
}

} // namespace

// Works on the text alone and never reads the disk, so symbolic links are not resolved.
// /opt/./a/../b.app//run becomes /opt/b.app/run.
std::string ApplicationIdentity::standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto slash = std::min(path.find('/'), path.size());
        const auto component = path.substr(0, slash);
        // Skips the slash too, but stops at the end, as the last component may have none after it.
        path.remove_prefix(std::min(slash + 1, path.size()));
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            // An absolute path drops a .. at the root, while the relative a/../../b becomes ../b;
            // a kept .. is never popped by the next one.
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
            } else if (!absolute) {
                components.push_back(component); // a relative path keeps what it cannot resolve
            }
            continue;
        }
        components.push_back(component);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t index = 0; index < components.size(); ++index) {
        if (index > 0) {
            result += '/';
        }
        result += components[index];
    }
    return result;
}

std::optional<std::string> ApplicationIdentity::appBundleURL(std::string_view executablePath) {
    const std::string path = standardizedPath(executablePath);
    std::size_t start = 0;
    while (start < path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view component(path.data() + start, end - start);
        constexpr std::string_view suffix = ".app";
        // The size test comes first because the iterator below would otherwise start before the
        // component. Only the actual letter is lowered, since the suffix is already lower case.
        if (component.size() >= suffix.size() &&
            std::equal(suffix.begin(), suffix.end(), component.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char expected, char actual) {
                           return expected == (actual >= 'A' && actual <= 'Z' ? actual - 'A' + 'a' : actual);
                       })) {
            return path.substr(0, end);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string ApplicationIdentity::bundleDisplayName(const ApplicationBundleInformation& information,
                                                   std::string_view bundlePath) {
    if (information.displayName) {
        return *information.displayName;
    }
    if (information.name) {
        return *information.name;
    }
    // Without a slash rfind gives npos, and adding one wraps to 0, so the whole text is the folder
    // name.
    auto folder = bundlePath.substr(std::min(bundlePath.rfind('/') + 1, bundlePath.size()));
    const auto dot = folder.rfind('.');
    // A dot in first place starts no extension: Mail.app gives Mail, but .app stays whole.
    if (dot != std::string_view::npos && dot > 0) {
        folder = folder.substr(0, dot);
    }
    return std::string(folder);
}

std::optional<std::string> ApplicationIdentity::desktopDisplayName(std::string_view name) {
    // Line breaks and tabs inside would break a one-line row.
    std::string text = characterPrefix(oneLineName(name), maximumDesktopNameCharacters);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    // Since first exists, a last non-space character does too: two spaces, Files and one space
    // give first 2, last 6 and length 5.
    text = trimmedControls(text.substr(first, text.find_last_not_of(' ') - first + 1));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

ApplicationBundleInfo ApplicationIdentity::ofExecutable(const ApplicationDirectory* directory,
                                                        const std::optional<std::string>& executablePath) {
    if (!executablePath || directory == nullptr) {
        return {};
    }
    const auto bundlePath = appBundleURL(*executablePath);
    if (!bundlePath) {
        return {};
    }
    const auto information = directory->bundleInformation(*bundlePath);
    if (!information) {
        return {};
    }
    ApplicationBundleInfo info;
    info.path = bundlePath;
    info.identifier = validText(information->identifier);
    info.displayName = validUTF8(bundleDisplayName(*information, *bundlePath));
    return info;
}

ApplicationBundleInfo ApplicationIdentity::ofProcess(const ApplicationDirectory* directory,
                                                     std::int32_t processIdentifier,
                                                     const std::optional<std::string>& executablePath) {
    auto info = ofExecutable(directory, executablePath);
    // An opened bundle always sets path, so its result is kept here; the null check guards the
    // call below.
    if (info.path || info.identifier || info.displayName || directory == nullptr) {
        return info;
    }
    // No bundle: the installed desktop application the process belongs to.
    const auto application = directory->desktopApplication(processIdentifier, executablePath);
    // An application with an empty identifier counts as none.
    if (!application || application->identifier.empty()) {
        return {};
    }
    info.path = validText(application->path);
    info.identifier = validUTF8(application->identifier);
    info.displayName = application->displayName ? desktopDisplayName(*application->displayName) : std::nullopt;
    return info;
}

} // namespace torrivane
