/*
 * Checks how settings are loaded, migrated and saved, mostly through a real property-list file in
 * a temporary folder. A typical test seeds the file with storeBeforeLaunch, calls launch to open a
 * fresh store and load from it, and compares the result with the factory values as changed by
 * factoryWith. launch leaves its store in `defaults`, so it has to run before a test looks into
 * that member. Because loading also writes, results are checked both in the returned settings and
 * in what is stored afterwards. Where the file does not matter, an in-memory store takes its
 * place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/AppSettingsStore.h"
#include "platform/AtomicFile.h"
#include "platform/linux/PropertyListUserDefaults.h"
#include "support/InMemoryUserDefaults.h"
#include "support/PlistlibReader.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using Value = UserDefaultsValue;
using Key = AppSettingsStore::DefaultsKey;
using LegacyKey = AppSettingsStore::LegacyDefaultsKey;

// Makes the std::string explicitly, so the value holds text whatever a bare char pointer would
// convert to.
Value text(const char* value) {
    return Value(std::string(value));
}
// Fixes the type at 64 bits, so a literal such as 12 is stored as an integer and not left to
// overload resolution among the value's types.
Value integer(std::int64_t value) {
    return Value(value);
}

// Works on a copy, so the shared factory value stays as it is and a test names only the fields
// that differ.
AppSettings factoryWith(const std::function<void(AppSettings&)>& change) {
    AppSettings settings = AppSettings::defaultValue;
    change(settings);
    return settings;
}

// GoogleTest builds a new fixture object for each test, so each has its own folder and starts
// without a stored file.
class AppSettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "user-defaults.plist"; }

    // What an earlier run left in the file.
    void storeBeforeLaunch(const std::vector<UserDefaultsChange>& changes) const {
        // The temporary store is gone once the statement ends, so a later launch can get these
        // values only from the file.
        PropertyListUserDefaults(file()).apply(changes);
    }

    // A launch: a fresh defaults store on the file, loaded once.
    AppSettings launch() {
        // emplace destroys the store of an earlier launch before opening the new one. A second
        // launch in the same test therefore sees only what reached the file.
        defaults.emplace(file());
        return AppSettingsStore(*defaults).load();
    }

    // The preferences a later launch finds, without touching the test's store.
    AppSettings reloaded() const {
        PropertyListUserDefaults later(file());
        return AppSettingsStore(later).load();
    }

    // What the file holds, through an independent reader.
    std::string fileContents() const { return testing::readWithPlistlib(file()); }

    // Declared before `defaults` and so destroyed after it: the folder outlives the store that
    // works in it.
    testing::TemporaryDirectory folder;
    std::optional<PropertyListUserDefaults> defaults;
};

TEST_F(AppSettingsStoreTest, FirstLaunchStoresTheFactoryValues) {
    EXPECT_EQ(launch(), AppSettings::defaultValue);
    // The reader prints each value with its type, so a boolean stored as an integer would fail
    // here even if it loaded correctly. All twelve keys must be present after a single load.
    EXPECT_EQ(fileContents(), "torrivane.app.show-dock-icon=bool:False\n"
                              "torrivane.assistant.recommendation-verbosity=str:'concise'\n"
                              "torrivane.assistant.show-context-insights=bool:True\n"
                              "torrivane.assistant.show-process-offenders=bool:True\n"
                              "torrivane.diagnostics.enabled=bool:True\n"
                              "torrivane.history.duration-minutes=int:60\n"
                              "torrivane.history.enabled=bool:True\n"
                              "torrivane.menu-bar.info-mode=str:'none'\n"
                              "torrivane.notifications.enabled=bool:False\n"
                              "torrivane.notifications.minimum-level=str:'serious'\n"
                              "torrivane.settings.schema-version=int:12\n"
                              "torrivane.thermal.experimental-sensors=bool:False\n");
}

TEST_F(AppSettingsStoreTest, MigratesFromOlderVersionsOnly) {
    struct Case {
        const char* name;
        std::optional<Value> version;
        bool notificationsAfterLoad;
    };
    // Notifications are stored as on, and only versions below 11 turn them off. The 10.9 case
    // tells cutting from rounding: cut to 10 it migrates and they go off, while rounded to 11 they
    // would stay on.
    const Case cases[] = {
        {"absent version counts as 0", std::nullopt, false},
        {"version 10", integer(10), false},
        {"version 10 as text", text("10"), false},
        {"version 10.9 as a real", Value(10.9), false},
        {"version 11", integer(11), true},
        {"version 12", integer(12), true},
        {"version 13, written by a newer version", integer(13), true},
        {"unreadable version counts as 0", text("twelve"), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The previous case left a file already migrated to version 12, which would hide this
        // case's version. In the first round there is no file, and remove then just returns false.
        std::filesystem::remove(file());
        // In the first case the version is a change without a value, which leaves the key absent.
        storeBeforeLaunch({
            {std::string(Key::schemaVersion), testCase.version},
            {std::string(Key::notificationsEnabled), Value(true)},
            {std::string(Key::showProcessOffenders), Value(false)},
            {std::string(LegacyKey::effectsIntensity), Value(0.8)},
            {std::string(LegacyKey::keyboardReactionEnabled), Value(true)},
            {std::string(LegacyKey::keyboardSOSEnabled), Value(true)},
            {std::string(LegacyKey::effectActivationLevel), text("serious")},
        });
        const auto loaded = launch();
        EXPECT_EQ(loaded, factoryWith([&](auto& s) { s.notificationsEnabled = testCase.notificationsAfterLoad; }));
        // Version 13 ends at 12 as well: the load writes back the current schema version, not the
        // one it found.
        EXPECT_EQ(defaults->object(Key::schemaVersion), integer(12));
        // Holds for versions 12 and 13 too, where normalisation on load turns the flag on and not
        // the migration. The next test keeps the two apart.
        EXPECT_EQ(defaults->object(Key::showProcessOffenders), Value(true));
        // The retired keys go whatever the stored version, even when it is current or newer.
        for (const auto retired : {LegacyKey::effectsIntensity, LegacyKey::keyboardReactionEnabled,
                                   LegacyKey::keyboardSOSEnabled, LegacyKey::effectActivationLevel}) {
            EXPECT_EQ(defaults->object(retired), std::nullopt) << retired;
        }
        // Searches the whole file and not single keys, so any leftover containing the word would
        // show.
        EXPECT_EQ(fileContents().find("keyboard"), std::string::npos);
    }
}

// Calls migrate directly, because a full load would also normalise and hide which step changed a
// flag. Notifications go off below version 11 and consumers come on below version 12, so version
// 11 changes only the second: true stays true, false becomes true.
TEST_F(AppSettingsStoreTest, MigrationWritesEachFlagOnlyForTheVersionsItConcerns) {
    struct Case {
        std::int64_t version;
        bool notifications;
        bool consumers;
    };
    // Stored: notifications on, consumers off.
    for (const auto& testCase : {Case{0, false, true}, Case{10, false, true}, Case{11, true, true},
                                 Case{12, true, false}, Case{13, true, false}}) {
        SCOPED_TRACE(testCase.version);
        testing::InMemoryUserDefaults store;
        store.apply({{std::string(Key::notificationsEnabled), Value(true)},
                     {std::string(Key::showProcessOffenders), Value(false)},
                     {std::string(LegacyKey::effectsIntensity), Value(0.8)}});
        // The version comes in as an argument; the store itself holds no schema version here.
        AppSettingsStore(store).migrate(testCase.version);
        EXPECT_EQ(store.object(Key::notificationsEnabled), Value(testCase.notifications));
        EXPECT_EQ(store.object(Key::showProcessOffenders), Value(testCase.consumers));
        EXPECT_EQ(store.object(LegacyKey::effectsIntensity), std::nullopt);
    }
}

// Each case stores one raw value at version 12, so no flag is changed by migration and the absent
// keys take their factory values. Texts meaning true are tried on the dock icon, which is off by
// default, and those meaning false on the history, which is on by default; otherwise an accepted
// value would look like a rejected one.
TEST_F(AppSettingsStoreTest, ReadsStoredValuesTolerantly) {
    // A double holds 2^63 exactly. It is one more than the largest 64-bit integer and so gives
    // nothing, while its negative is the smallest one, which still fits and is then raised to 15.
    constexpr double twoToThe63 = 9223372036854775808.0;
    struct Case {
        std::string_view key;
        Value stored;
        std::function<void(AppSettings&)> expected;
    };
    // Covers values that cannot be read, but also readable ones that end at the factory value,
    // such as the temperature mode without sensors or "throttling", which becomes serious.
    const auto unchanged = [](AppSettings&) {};
    // Boolean texts are trimmed, even of a UTF-8 no-break space, and ignore case; integer texts
    // allow a leading plus but no spaces. A readable number is cut to a whole one and then limited
    // to 15...180: 90.9 gives 90, -20.5 gives 15. 1000000000000 fits 64 bits and becomes 180, so
    // it must be limited before it is narrowed to int. The twenty-digit text does not fit, is
    // unreadable and leaves the default of 60.
    const Case cases[] = {
        // Bool reader
        {Key::showDockIcon, text(" Yes "), [](auto& s) { s.showDockIcon = true; }},
        {Key::showDockIcon, text("\tTRUE\n"), [](auto& s) { s.showDockIcon = true; }},
        {Key::showDockIcon, text("\xC2\xA0yes"), [](auto& s) { s.showDockIcon = true; }},
        {Key::showDockIcon, text("1"), [](auto& s) { s.showDockIcon = true; }},
        {Key::showDockIcon, text("maybe"), unchanged},
        {Key::showDockIcon, text("y"), unchanged},
        {Key::showDockIcon, integer(2), [](auto& s) { s.showDockIcon = true; }},
        {Key::showDockIcon, Value(0.5), [](auto& s) { s.showDockIcon = true; }},
        {Key::historyEnabled, text("No"), [](auto& s) { s.historyEnabled = false; }},
        {Key::historyEnabled, text(" 0 "), [](auto& s) { s.historyEnabled = false; }},
        {Key::historyEnabled, text("off"), unchanged},
        {Key::historyEnabled, integer(0), [](auto& s) { s.historyEnabled = false; }},
        {Key::historyEnabled, Value(0.0), [](auto& s) { s.historyEnabled = false; }},
        {Key::historyEnabled, Value(false), [](auto& s) { s.historyEnabled = false; }},
        // Integer reader
        {Key::historyDurationMinutes, text("90"), [](auto& s) { s.historyDurationMinutes = 90; }},
        {Key::historyDurationMinutes, text("+90"), [](auto& s) { s.historyDurationMinutes = 90; }},
        {Key::historyDurationMinutes, text("5"), [](auto& s) { s.historyDurationMinutes = 15; }},
        {Key::historyDurationMinutes, text(" 90"), unchanged},
        {Key::historyDurationMinutes, text("90 "), unchanged},
        {Key::historyDurationMinutes, text("+-90"), unchanged},
        {Key::historyDurationMinutes, text("9e1"), unchanged},
        {Key::historyDurationMinutes, text("0x5A"), unchanged},
        {Key::historyDurationMinutes, text(""), unchanged},
        {Key::historyDurationMinutes, text("99999999999999999999"), unchanged},
        {Key::historyDurationMinutes, text("-9223372036854775808"), [](auto& s) { s.historyDurationMinutes = 15; }},
        {Key::historyDurationMinutes, integer(1000000000000), [](auto& s) { s.historyDurationMinutes = 180; }},
        {Key::historyDurationMinutes, integer(-5), [](auto& s) { s.historyDurationMinutes = 15; }},
        {Key::historyDurationMinutes, Value(90.9), [](auto& s) { s.historyDurationMinutes = 90; }},
        {Key::historyDurationMinutes, Value(-20.5), [](auto& s) { s.historyDurationMinutes = 15; }},
        {Key::historyDurationMinutes, Value(true), unchanged},
        // Numbers that no 64-bit integer can hold give nothing.
        {Key::historyDurationMinutes, Value(std::nan("")), unchanged},
        {Key::historyDurationMinutes, Value(std::numeric_limits<double>::infinity()), unchanged},
        {Key::historyDurationMinutes, Value(-std::numeric_limits<double>::infinity()), unchanged},
        {Key::historyDurationMinutes, Value(1e300), unchanged},
        {Key::historyDurationMinutes, Value(twoToThe63), unchanged},
        {Key::historyDurationMinutes, Value(-twoToThe63), [](auto& s) { s.historyDurationMinutes = 15; }},
        // Mode reader
        {Key::menuBarInfoMode, text("thermalScore"),
         [](auto& s) { s.menuBarInfoMode = MenuBarInfoMode::thermalStatus; }},
        {Key::menuBarInfoMode, text("compactAlertOnly"),
         [](auto& s) { s.menuBarInfoMode = MenuBarInfoMode::thermalStatus; }},
        {Key::menuBarInfoMode, text("temperature"), unchanged}, // the sensors are off
        {Key::menuBarInfoMode, text("Temperature"), unchanged},
        {Key::menuBarInfoMode, integer(1), unchanged},
        // Minimum-level reader
        {Key::notificationMinimumLevel, text("throttling"), unchanged},
        {Key::notificationMinimumLevel, text("critical"),
         [](auto& s) { s.notificationMinimumLevel = NotificationMinimumLevel::critical; }},
        {Key::notificationMinimumLevel, text("CRITICAL"), unchanged},
        {Key::notificationMinimumLevel, Value(true), unchanged},
        // Verbosity reader
        {Key::recommendationVerbosity, text("detailed"),
         [](auto& s) { s.recommendationVerbosity = RecommendationVerbosity::detailed; }},
        {Key::recommendationVerbosity, text("Detailed"), unchanged},
        {Key::recommendationVerbosity, integer(1), unchanged},
        // Normalised on load
        {Key::showProcessOffenders, Value(false), unchanged},
    };
    for (const auto& testCase : cases) {
        // The cases have no names, so the trace is made of the key and the stored value, printed
        // by whichever type it holds.
        SCOPED_TRACE(std::string(testCase.key) + " = " +
                     std::visit([](const auto& held) { return ::testing::PrintToString(held); }, testCase.stored));
        // Each load writes settings back, so without this the previous case's values would still
        // be in the file.
        std::filesystem::remove(file());
        storeBeforeLaunch(
            {{std::string(Key::schemaVersion), integer(12)}, {std::string(testCase.key), testCase.stored}});
        const auto expected = factoryWith(testCase.expected);
        EXPECT_EQ(launch(), expected);
        // The load writes back what it read, normalised.
        EXPECT_EQ(reloaded(), expected);
    }
}

TEST_F(AppSettingsStoreTest, LoadWritesBackTheNormalisedValue) {
    storeBeforeLaunch({
        {std::string(Key::schemaVersion), integer(12)},
        {std::string(Key::menuBarInfoMode), text("thermalScore")},
        {std::string(Key::showProcessOffenders), Value(false)},
        {std::string(Key::historyDurationMinutes), text("5")},
        {std::string(Key::notificationMinimumLevel), text("throttling")},
    });
    // The returned settings are not needed; the checks below look at the stored form, including
    // its type. The text "5" has to come back as the integer 15.
    launch();
    EXPECT_EQ(defaults->object(Key::menuBarInfoMode), text("thermalStatus"));
    EXPECT_EQ(defaults->object(Key::showProcessOffenders), Value(true));
    EXPECT_EQ(defaults->object(Key::historyDurationMinutes), integer(15));
    EXPECT_EQ(defaults->object(Key::notificationMinimumLevel), text("serious"));
}

TEST_F(AppSettingsStoreTest, TemperatureModeSurvivesOnlyWithSensors) {
    storeBeforeLaunch({
        {std::string(Key::schemaVersion), integer(12)},
        {std::string(Key::menuBarInfoMode), text("temperature")},
        {std::string(Key::experimentalSensors), Value(true)},
    });
    EXPECT_EQ(launch().menuBarInfoMode, MenuBarInfoMode::temperature);
    // Changes only the sensor flag and leaves the stored mode alone, so it is the next load that
    // drops the mode to none.
    defaults->set(Key::experimentalSensors, Value(false));
    EXPECT_EQ(AppSettingsStore(*defaults).load().menuBarInfoMode, MenuBarInfoMode::none);
}

TEST_F(AppSettingsStoreTest, PreferencesSurviveARestart) {
    // Every field differs from its factory value except the schema version and the consumers flag,
    // which normalisation would reset. The sensors have to be on, or the temperature mode would
    // not survive the save.
    const auto changed = factoryWith([](auto& s) {
        s.experimentalTemperatureSensorsEnabled = true;
        s.menuBarInfoMode = MenuBarInfoMode::temperature;
        s.showDockIcon = true;
        s.diagnosticLogsEnabled = false;
        s.notificationsEnabled = true;
        s.notificationMinimumLevel = NotificationMinimumLevel::critical;
        s.recommendationVerbosity = RecommendationVerbosity::detailed;
        s.showContextInsights = false;
        s.historyEnabled = false;
        s.historyDurationMinutes = 120;
    });
    // Opens the store that the next line saves through.
    launch();
    AppSettingsStore(*defaults).save(changed);
    EXPECT_EQ(launch(), changed);
    // A second restart shows that the write-back of the first one changed nothing.
    EXPECT_EQ(launch(), changed);
}

TEST_F(AppSettingsStoreTest, SaveIsOneWriteOfTheNormalisedValue) {
    storeBeforeLaunch({{std::string(Key::schemaVersion), integer(12)}});
    int writes = 0;
    // Counts each write and still passes it on, so the file really changes and reloaded can read
    // it. The counter is captured by reference and is declared first so that it outlives the
    // store.
    PropertyListUserDefaults counted(file(), [&](const std::filesystem::path& path, std::string_view bytes) {
        ++writes;
        return AtomicFile::write(path, bytes);
    });
    AppSettingsStore store(counted);
    store.load();
    // Planted after the load, which would have removed it, so that only the save can be what
    // clears it.
    counted.set(LegacyKey::effectsIntensity, Value(0.5));
    // Drops the writes made by the load and by the line above, leaving only those of the save to
    // count.
    writes = 0;
    store.save(factoryWith([](auto& s) {
        s.historyDurationMinutes = 200;
        s.showProcessOffenders = false;
        s.showDockIcon = true;
    }));
    // Several values change and a key is removed, yet all of it has to reach the file in a single
    // write.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(counted.object(LegacyKey::effectsIntensity), std::nullopt);
    // 200 minutes are limited to 180, and the hidden consumers are turned on again, so that flag
    // needs no mention here.
    EXPECT_EQ(reloaded(), factoryWith([](auto& s) {
                  s.historyDurationMinutes = 180;
                  s.showDockIcon = true;
              }));
}

TEST_F(AppSettingsStoreTest, RegisteredValuesAreTheFactoryValues) {
    const auto& registered = AppSettingsStore::registeredDefaults();
    // The same number of keys as a first launch stores.
    EXPECT_EQ(registered.size(), 12u);
    testing::InMemoryUserDefaults memory;
    memory.registerDefaults(registered);
    // With every key absent the readers see only the registration layer.
    EXPECT_EQ(AppSettingsStore(memory).load(), AppSettings::defaultValue);
    // Compared as stored values, so the type counts too: 60 has to be registered as an integer and
    // the mode as its raw text. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(registered.at(std::string(Key::historyDurationMinutes)), integer(60));
    EXPECT_EQ(registered.at(std::string(Key::menuBarInfoMode)), text("none"));
    EXPECT_EQ(registered.at(std::string(Key::diagnosticsEnabled)), Value(true));
}

} // namespace
} // namespace torrivane
