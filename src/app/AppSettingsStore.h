#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppSettings.h"
#include "platform/UserDefaults.h"

namespace torrivane {

// Keeps `AppSettings` in the user defaults, one entry per field. Loading
// upgrades what older versions wrote, drops retired entries and reads every
// entry tolerantly: a value of the wrong kind falls back to the factory value.
// Used on the main thread by the coordinator.
class AppSettingsStore {
public:
    struct DefaultsKey {
        static constexpr std::string_view schemaVersion = "torrivane.settings.schema-version";
        static constexpr std::string_view experimentalSensors = "torrivane.thermal.experimental-sensors";
        static constexpr std::string_view menuBarInfoMode = "torrivane.menu-bar.info-mode";
        static constexpr std::string_view showDockIcon = "torrivane.app.show-dock-icon";
        static constexpr std::string_view diagnosticsEnabled = "torrivane.diagnostics.enabled";
        static constexpr std::string_view notificationsEnabled = "torrivane.notifications.enabled";
        static constexpr std::string_view notificationMinimumLevel = "torrivane.notifications.minimum-level";
        static constexpr std::string_view recommendationVerbosity = "torrivane.assistant.recommendation-verbosity";
        static constexpr std::string_view showProcessOffenders = "torrivane.assistant.show-process-offenders";
        static constexpr std::string_view showContextInsights = "torrivane.assistant.show-context-insights";
        static constexpr std::string_view historyEnabled = "torrivane.history.enabled";
        static constexpr std::string_view historyDurationMinutes = "torrivane.history.duration-minutes";
    };

    // Entries of earlier versions that the store removes.
    struct LegacyDefaultsKey {
        static constexpr std::string_view keyboardReactionEnabled = "torrivane.keyboard.reaction-enabled";
        static constexpr std::string_view keyboardSOSEnabled = "torrivane.keyboard.sos-enabled";
        static constexpr std::string_view effectActivationLevel = "torrivane.thermal.effect-activation-level";
        static constexpr std::string_view effectsIntensity = "torrivane.effects.intensity";
    };

    // The factory value of every current key, as stored.
    static const std::map<std::string, UserDefaultsValue, std::less<>>& registeredDefaults();

    // `defaults` must outlive the store.
    explicit AppSettingsStore(UserDefaults& defaults) : defaults_(defaults) {}

    UserDefaults& defaults() const { return defaults_; }

    // The normalised preferences; the store holds exactly that value afterwards.
    AppSettings load();

    // Normalises and writes all twelve keys in one update.
    void save(const AppSettings& settings);

    // Upgrades what a version `storedVersion` wrote; `load` calls it for
    // version 11 or less, and it changes nothing a later version keeps.
    void migrate(std::int64_t storedVersion);

private:
    void removeRetiredKeys();
    void registerDefaults();

    // The tolerant readers. `boolean` is the Bool reader.
    bool boolean(std::string_view key, bool defaultValue) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    MenuBarInfoMode menuBarInfoMode(std::string_view key, MenuBarInfoMode defaultValue) const;
    NotificationMinimumLevel notificationMinimumLevel(std::string_view key,
                                                      NotificationMinimumLevel defaultValue) const;
    RecommendationVerbosity recommendationVerbosity(std::string_view key, RecommendationVerbosity defaultValue) const;

    UserDefaults& defaults_;
};

} // namespace torrivane
