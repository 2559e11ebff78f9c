#pragma once

#include <functional>
#include <memory>

#include <QVariantMap>

#include "platform/Updater.h"

namespace torrivane {

class DiagnosticLogService;

// Holds the update framework's updater, started at launch whatever the
// configuration, and decides where a manual check goes: to the framework when
// the application carries a feed address and a public key, else to the
// releases page.
class UpdateService {
public:
    // The two entries of the application's information dictionary that the
    // framework needs; here they come from the build settings
    // TORRIVANE_UPDATE_FEED_URL and TORRIVANE_UPDATE_PUBLIC_KEY (empty by default).
    static constexpr const char* feedAddressKey = "TorrivaneUpdateFeedURL";
    static constexpr const char* publicKeyKey = "TorrivaneUpdatePublicKey";

    // Starts the updater at once.
    explicit UpdateService(std::unique_ptr<Updater> updaterController,
                           QVariantMap informationDictionary = buildInformationDictionary());

    // The information dictionary of this build: an entry for each build
    // setting that is not empty.
    static QVariantMap buildInformationDictionary();

    // A feed address that is a string parsing as a URL and a public key that is
    // a non-empty string.
    static bool isConfigured(const QVariantMap& informationDictionary);
    bool isConfigured() const;

    // The manual check: through the updater when configured (after bringing the
    // application to the front), otherwise the releases page; each path leaves
    // its diagnostic event.
    void checkForAppUpdates(DiagnosticLogService& diagnostics, const std::function<void()>& activateApplication,
                            const std::function<void()>& openReleasesPage);

    Updater& updaterController() const { return *updaterController_; }

private:
    std::unique_ptr<Updater> updaterController_;
    QVariantMap informationDictionary_;
};

} // namespace torrivane
