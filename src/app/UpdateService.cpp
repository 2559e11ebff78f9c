/*
 * Starts the updater on construction and routes a manual check either to it or to the releases
 * page. The two build settings become entries of a dictionary, and that dictionary alone settles
 * the route, so a caller that passes its own can select either path. It is not changed after
 * construction, so the answer stays the same for the object's life.
 */
#include "app/UpdateService.h"

#include <QUrl>

#include "app/DiagnosticLogService.h"

#ifndef TORRIVANE_UPDATE_FEED_URL
#define TORRIVANE_UPDATE_FEED_URL ""
#endif
#ifndef TORRIVANE_UPDATE_PUBLIC_KEY
#define TORRIVANE_UPDATE_PUBLIC_KEY ""
#endif

namespace torrivane {

UpdateService::UpdateService(std::unique_ptr<Updater> updaterController, QVariantMap informationDictionary)
    : updaterController_(std::move(updaterController)), informationDictionary_(std::move(informationDictionary)) {
    // Runs whatever the dictionary holds, so the pointer passed in must not be null.
    updaterController_->start();
}

QVariantMap UpdateService::buildInformationDictionary() {
    QVariantMap dictionary;
    if (const QString feed = QString::fromUtf8(TORRIVANE_UPDATE_FEED_URL); !feed.isEmpty()) {
        dictionary.insert(feedAddressKey, feed);
    }
    if (const QString key = QString::fromUtf8(TORRIVANE_UPDATE_PUBLIC_KEY); !key.isEmpty()) {
        dictionary.insert(publicKeyKey, key);
    }
    return dictionary;
}

bool UpdateService::isConfigured(const QVariantMap& informationDictionary) {
    const QVariant feed = informationDictionary.value(feedAddressKey);
    // A missing entry comes back as an invalid QVariant, so this one test turns away both an
    // absent address and one of another type.
    if (feed.typeId() != QMetaType::QString) {
        return false;
    }
    const QString feedText = feed.toString();
    if (feedText.isEmpty() || !QUrl(feedText, QUrl::StrictMode).isValid()) {
        return false;
    }
    const QVariant key = informationDictionary.value(publicKeyKey);
    return key.typeId() == QMetaType::QString && !key.toString().isEmpty();
}

bool UpdateService::isConfigured() const {
    return isConfigured(informationDictionary_);
}

void UpdateService::checkForAppUpdates(DiagnosticLogService& diagnostics,
                                       const std::function<void()>& activateApplication,
                                       const std::function<void()>& openReleasesPage) {
    if (isConfigured()) {
        diagnostics.log(DiagnosticLogLevel::info, DiagnosticLogCategory::updates,
                        DiagnosticLogMessages::manualUpdateCheckStarted);
        activateApplication();
        updaterController_->checkForUpdates();
        return;
    }
    diagnostics.log(DiagnosticLogLevel::warning, DiagnosticLogCategory::updates,
                    DiagnosticLogMessages::updateCheckOpenedReleasesPage);
    openReleasesPage();
}

} // namespace torrivane
