/*
 * Serves build-time macros as the version, build number and site address, and turns an unusable
 * address into an empty QUrl.
 */
#include "app/ProductInfo.h"

namespace torrivane {

std::string ProductInfo::version() {
    return TORRIVANE_VERSION;
}

std::string ProductInfo::buildNumber() {
    std::string number = TORRIVANE_BUILD_NUMBER;
    return number.empty() ? "1" : number;
}

QUrl ProductInfo::siteURL(std::string_view path) {
    QString address =
        QString::fromUtf8(TORRIVANE_PRODUCT_SITE) + QString::fromUtf8(path.data(), qsizetype(path.size()));
    QUrl url(address, QUrl::StrictMode);
    // A relative reference such as "/terms" passes strict parsing, so scheme and host are tested
    // separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return {};
    }
    return url;
}

} // namespace torrivane
