#pragma once

#include <string>
#include <string_view>

#include <QUrl>

namespace torrivane {

// What the build says about the product: its version, build number and web
// site, all set in CMake.
struct ProductInfo {
    // "1.0.0"; the build's short version.
    static std::string version();
    // The build number; "1" when the build sets none.
    static std::string buildNumber();
    // The product site, followed by `path` ("/terms", "/privacy", "/releases").
    // Invalid when the configured address does not parse, so nothing opens.
    static QUrl siteURL(std::string_view path = {});
};

} // namespace torrivane
