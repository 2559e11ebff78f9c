/*
 * Stores the preferences as separate typed entries in the user defaults and reads them back. A
 * load works in a fixed order: it migrates by the stored version, removes retired entries,
 * registers the factory values, reads field by field, then normalises the result and saves it.
 * Writing goes through the `stored` overloads, which give a field the same form in the registered
 * defaults as in a save. The readers accept several stored kinds for flags and numbers, and the
 * factory value stands in for what they cannot read.
 */
#include "app/AppSettingsStore.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/Numeric.h"
#include "base/UnicodeText.h"

namespace torrivane {

namespace {

constexpr std::int64_t lastVersionToMigrate = 11;

// Without this overload a bool would promote to int and be stored as a number.
UserDefaultsValue stored(bool value) {
    return UserDefaultsValue(value);
}
// Widened to 64 bits, the integer kind that `integer` and `boolean` look for.
UserDefaultsValue stored(int value) {
    return UserDefaultsValue(std::int64_t{value});
}
// Enums are stored as their raw text, which the enum readers below turn back into a value.
template <typename Enum> UserDefaultsValue stored(Enum value) requires std::is_enum_v<Enum> {
    return UserDefaultsValue(std::string(toRawValue(value)));
}

// The preferences hold plain ints; a stored 64-bit value saturates, which keeps
// its order against the small limits the value is then compared or clamped to.
int saturatedInt(std::int64_t value) {
    // Clamping comes before the cast, so the cast cannot change the value: 3000000000 becomes
    // 2147483647.
    return static_cast<int>(
        clampedInteger<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A real's integer part, when it has one that fits in 64 bits.
std::optional<std::int64_t> truncatedInteger(double number) {
    // The bounds are uneven because -2^63 fits in 64 bits and 2^63 does not. The largest 64-bit
    // integer has no exact double, so the upper test excludes the limit itself.
    constexpr double limit = 9223372036854775808.0; // 2^63, exact
    // NaN would pass both range tests below, as its comparisons are false, and the cast would then
    // be undefined.
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    const double whole = std::trunc(number);
    if (whole < -limit || whole >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

// A whole decimal integer with an optional sign and no blanks.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // The plus sign is taken off here, and a minus after it is refused, so "+-5" does not turn
    // into "-5". A lone "+" is refused too.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return std::nullopt;
        }
    }
    return parseDecimal<std::int64_t>(text);
}

} // namespace

const std::map<std::string, UserDefaultsValue, std::less<>>& AppSettingsStore::registeredDefaults() {
    // Built once, on the first call, and kept for the whole run, so the returned reference stays
    // valid.
    static const auto values = [] {
        const auto& factory = AppSettings::defaultValue;
        return std::map<std::string, UserDefaultsValue, std::less<>>{
            {std::string(DefaultsKey::schemaVersion), stored(factory.schemaVersion)},
            {std::string(DefaultsKey::experimentalSensors), stored(factory.experimentalTemperatureSensorsEnabled)},
            {std::string(DefaultsKey::menuBarInfoMode), stored(factory.menuBarInfoMode)},
            {std::string(DefaultsKey::showDockIcon), stored(factory.showDockIcon)},
            {std::string(DefaultsKey::diagnosticsEnabled), stored(factory.diagnosticLogsEnabled)},
            {std::string(DefaultsKey::notificationsEnabled), stored(factory.notificationsEnabled)},
            {std::string(DefaultsKey::notificationMinimumLevel), stored(factory.notificationMinimumLevel)},
            {std::string(DefaultsKey::recommendationVerbosity), stored(factory.recommendationVerbosity)},
            {std::string(DefaultsKey::showProcessOffenders), stored(factory.showProcessOffenders)},
            {std::string(DefaultsKey::showContextInsights), stored(factory.showContextInsights)},
            {std::string(DefaultsKey::historyEnabled), stored(factory.historyEnabled)},
            {std::string(DefaultsKey::historyDurationMinutes), stored(factory.historyDurationMinutes)},
        };
    }();
    return values;
}

AppSettings AppSettingsStore::load() {
    // Read before this load registers the factory version, so a missing or unreadable entry counts
    // as 0 and gets every migration step.
    const std::int64_t storedVersion = integer(DefaultsKey::schemaVersion).value_or(0);
    if (storedVersion <= lastVersionToMigrate) {
        migrate(storedVersion);
    }
    // Runs on each load, whatever the stored version.
    removeRetiredKeys();
    registerDefaults();

    const auto& factory = AppSettings::defaultValue;
    AppSettings settings;
    settings.schemaVersion = saturatedInt(integer(DefaultsKey::schemaVersion).value_or(factory.schemaVersion));
    settings.experimentalTemperatureSensorsEnabled =
        boolean(DefaultsKey::experimentalSensors, factory.experimentalTemperatureSensorsEnabled);
    settings.menuBarInfoMode = menuBarInfoMode(DefaultsKey::menuBarInfoMode, factory.menuBarInfoMode);
    settings.showDockIcon = boolean(DefaultsKey::showDockIcon, factory.showDockIcon);
    settings.diagnosticLogsEnabled = boolean(DefaultsKey::diagnosticsEnabled, factory.diagnosticLogsEnabled);
    settings.notificationsEnabled = boolean(DefaultsKey::notificationsEnabled, factory.notificationsEnabled);
    settings.notificationMinimumLevel =
        notificationMinimumLevel(DefaultsKey::notificationMinimumLevel, factory.notificationMinimumLevel);
    settings.recommendationVerbosity =
        recommendationVerbosity(DefaultsKey::recommendationVerbosity, factory.recommendationVerbosity);
    settings.showProcessOffenders = boolean(DefaultsKey::showProcessOffenders, factory.showProcessOffenders);
    settings.showContextInsights = boolean(DefaultsKey::showContextInsights, factory.showContextInsights);
    settings.historyEnabled = boolean(DefaultsKey::historyEnabled, factory.historyEnabled);
    settings.historyDurationMinutes =
        saturatedInt(integer(DefaultsKey::historyDurationMinutes).value_or(factory.historyDurationMinutes));

    const AppSettings normalized = settings.normalized();
    // Writes back what was read, so an entry that fell back to its factory value is replaced by a
    // readable one.
    save(normalized);
    return normalized;
}

void AppSettingsStore::save(const AppSettings& settings) {
    const AppSettings value = settings.normalized();
    // An entry without a value removes its key, so each save also drops the old effects intensity.
    defaults_.apply({
        {std::string(DefaultsKey::schemaVersion), stored(value.schemaVersion)},
        {std::string(DefaultsKey::experimentalSensors), stored(value.experimentalTemperatureSensorsEnabled)},
        {std::string(DefaultsKey::menuBarInfoMode), stored(value.menuBarInfoMode)},
        {std::string(DefaultsKey::showDockIcon), stored(value.showDockIcon)},
        {std::string(DefaultsKey::diagnosticsEnabled), stored(value.diagnosticLogsEnabled)},
        {std::string(DefaultsKey::notificationsEnabled), stored(value.notificationsEnabled)},
        {std::string(DefaultsKey::notificationMinimumLevel), stored(value.notificationMinimumLevel)},
        {std::string(DefaultsKey::recommendationVerbosity), stored(value.recommendationVerbosity)},
        {std::string(DefaultsKey::showProcessOffenders), stored(value.showProcessOffenders)},
        {std::string(DefaultsKey::showContextInsights), stored(value.showContextInsights)},
        {std::string(DefaultsKey::historyEnabled), stored(value.historyEnabled)},
        {std::string(DefaultsKey::historyDurationMinutes), stored(value.historyDurationMinutes)},
        {std::string(LegacyDefaultsKey::effectsIntensity), std::nullopt},
    });
}

// The steps build on each other by version. From version 10, notifications are turned off and
// process offenders turned on; from version 11, only process offenders are turned on; from version
// 12, just the old effects intensity is removed. It writes no schema version itself.
void AppSettingsStore::migrate(std::int64_t storedVersion) {
    std::vector<UserDefaultsChange> changes{{std::string(LegacyDefaultsKey::effectsIntensity), std::nullopt}};
    if (storedVersion < lastVersionToMigrate) {
        // Notifications must be turned on again by the user.
        changes.push_back({std::string(DefaultsKey::notificationsEnabled), stored(false)});
    }
    // Always true when `load` calls, but the method is public and may be given a later version,
    // whose choice must stay.
    if (storedVersion <= lastVersionToMigrate) {
        changes.push_back({std::string(DefaultsKey::showProcessOffenders), stored(true)});
    }
    defaults_.apply(changes);
}

void AppSettingsStore::removeRetiredKeys() {
    defaults_.apply({
        {std::string(LegacyDefaultsKey::keyboardReactionEnabled), std::nullopt},
        {std::string(LegacyDefaultsKey::keyboardSOSEnabled), std::nullopt},
        {std::string(LegacyDefaultsKey::effectActivationLevel), std::nullopt},
    });
}

void AppSettingsStore::registerDefaults() {
    defaults_.registerDefaults(registeredDefaults());
}

// Reads a flag from whichever kind is stored: a Bool as it is, a number as true unless zero, and
// text by a short list of words.
bool AppSettingsStore::boolean(std::string_view key, bool defaultValue) const {
    const auto value = defaults_.object(key);
    if (!value) {
        return defaultValue;
    }
    if (const auto* flag = std::get_if<bool>(&*value)) {
        return *flag;
    }
    if (const auto* number = std::get_if<std::int64_t>(&*value)) {
        return *number != 0;
    }
    if (const auto* number = std::get_if<double>(&*value)) {
        return *number != 0;
    }
    // `std::get` throws if the value is not text, so a further kind in `UserDefaultsValue` would
    // need its own branch above.
    const std::string word = lowercased(trimmingWhitespaceAndNewlines(std::get<std::string>(*value)));
    if (word == "true" || word == "yes" || word == "1") {
        return true;
    }
    if (word == "false" || word == "no" || word == "0") {
        return false;
    }
    // Text outside both lists, such as "on" or "2", gives the default, although a stored number 2
    // reads as true.
    return defaultValue;
}

// Returns nothing instead of a default because callers differ: `load` takes a missing version as 0
// for migration, but as the factory version when filling the settings.
std::optional<std::int64_t> AppSettingsStore::integer(std::string_view key) const {
    const auto value = defaults_.object(key);
    if (!value) {
        return std::nullopt;
    }
    if (const auto* number = std::get_if<std::int64_t>(&*value)) {
        return *number;
    }
    if (const auto* number = std::get_if<double>(&*value)) {
        // 30.7 reads as 30. A real too large for 64 bits gives nothing, so it falls back instead
        // of saturating.
        return truncatedInteger(*number);
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
        return decimalInteger(*text);
    }
    return std::nullopt; // a Bool is no number here
}

MenuBarInfoMode AppSettingsStore::menuBarInfoMode(std::string_view key, MenuBarInfoMode defaultValue) const {
    const auto text = defaults_.string(key);
    // The qualified name picks the namespace's parser; unqualified, it would find this member
    // instead. A missing entry and text the parser does not know both end in the default.
    return (text ? torrivane::menuBarInfoMode(*text) : std::nullopt).value_or(defaultValue);
}

NotificationMinimumLevel AppSettingsStore::notificationMinimumLevel(std::string_view key,
                                                                    NotificationMinimumLevel defaultValue) const {
    const auto text = defaults_.string(key);
    return (text ? torrivane::notificationMinimumLevel(*text) : std::nullopt).value_or(defaultValue);
}

RecommendationVerbosity AppSettingsStore::recommendationVerbosity(std::string_view key,
                                                                  RecommendationVerbosity defaultValue) const {
    const auto text = defaults_.string(key);
    // The enum type is named explicitly because the text argument alone cannot tell `fromRawValue`
    // which enum to produce.
    return (text ? fromRawValue<RecommendationVerbosity>(std::string_view(*text)) : std::nullopt)
        .value_or(defaultValue);
}

} // namespace torrivane
