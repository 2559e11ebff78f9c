/*
 * Tests how raw power source properties become a power context. Fakes stand in for the registry
 * and the low power switch; a test fills in entries as maps from property name to value, asks the
 * provider for a context and compares the result. The static helpers for percentage, property
 * reading and temperature are also called directly, with values at the edges of their ranges. The
 * provider holds the same fake objects as the test, so changes made between two calls show up in
 * the next context.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sensing/BatteryTemperatureConverter.h"
#include "sensing/SystemPowerContextProvider.h"

namespace torrivane {
namespace {

// Overrides just the two separate reads and inherits snapshot, which the provider uses, so its
// fields still reach the context through the base class.
class FakeRegistry final : public PowerSourceRegistry {
public:
    // Without a value the type of the providing source is not known, which lets ExternalConnected
    // decide.
    std::optional<std::string> providingType;
    std::vector<PowerSourceRegistryEntry> entries;

    std::optional<std::string> providingPowerSourceType() const override { return providingType; }
    std::vector<PowerSourceRegistryEntry> powerSourceEntries() const override { return entries; }
};

// A registry that changes between two looks, as a plug does: the two
// separate calls disagree, one snapshot does not.
class PluggedInBetweenRegistry final : public PowerSourceRegistry {
public:
    // Disagrees with snapshot on purpose: a provider that called this on its own would report
    // mains power.
    std::optional<std::string> providingPowerSourceType() const override { return "AC Power"; }
    std::vector<PowerSourceRegistryEntry> powerSourceEntries() const override {
        // The battery is neither charging nor connected, which fits only the battery text that
        // snapshot returns.
        return {{{"BatteryInstalled", true}, {"IsCharging", false}, {"ExternalConnected", false}}};
    }
    // Returns the source and the entries as one matching pair and counts the look.
    PowerSourceRegistrySnapshot snapshot() const override {
        ++snapshots;
        return {"Battery Power", powerSourceEntries()};
    }
    // Mutable because snapshot is const and still has to count.
    mutable int snapshots = 0;
};

class FakeLowPowerMode final : public LowPowerMode {
public:
    bool enabled = false;
    bool isLowPowerModeEnabled() const override { return enabled; }
};

// The provider is declared last because its initialiser needs the two fakes. Keeping shared
// pointers to them lets a test change the fakes after the provider exists.
struct Fixture {
    std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
    std::shared_ptr<FakeLowPowerMode> lowPowerMode = std::make_shared<FakeLowPowerMode>();
    SystemPowerContextProvider provider{registry, lowPowerMode};
};

// The least an entry needs to be taken for the battery; tests add the property they are about.
PowerSourceRegistryEntry installedBattery() {
    return {{"BatteryInstalled", true}};
}

TEST(SystemPowerContextProvider, LooksAtThePowerSourcesOncePerContext) {
    const auto registry = std::make_shared<PluggedInBetweenRegistry>();
    SystemPowerContextProvider provider(registry, std::make_shared<FakeLowPowerMode>());
    const auto context = provider.currentPowerContext();
    EXPECT_EQ(registry->snapshots, 1);
    // Battery power can only have come from the snapshot, since the separate call answers AC
    // Power.
    EXPECT_EQ(context.source(), PowerSourceKind::batteryPower) << "never AC Power with a discharging battery";
}

// The value is divided by 10 and 273.15 is taken away: 3031 is 303.1 kelvin, or 29.95 degrees.
// Outside the range the result is absent and not clamped.
TEST(BatteryTemperatureConverter, TenthsOfAKelvinWithinMinus20To80Degrees) {
    struct Case {
        std::int64_t raw;
        std::optional<double> celsius;
        std::optional<BatteryTemperatureLevel> level;
    };
    // The rows sit next to the limits: 2532 gives -19.95 and is kept, 2531 gives -20.05 and is
    // dropped, and 3541 gives 80.95 and is dropped. Likewise 3131 is still warm at 39.95 while
    // 3132 is high at 40.05. The smallest 64-bit integer must simply be rejected like any other
    // value out of range.
    const Case cases[] = {
        {3031, 29.95, BatteryTemperatureLevel::normal},
        {3131, 39.95, BatteryTemperatureLevel::warm},
        {3132, 40.05, BatteryTemperatureLevel::high},
        {3531, 79.95, BatteryTemperatureLevel::high},
        {2532, -19.95, BatteryTemperatureLevel::normal},
        {3541, std::nullopt, std::nullopt},
        {2531, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto celsius = BatteryTemperatureConverter::celsius(testCase.raw);
        // Must hold before the dereferences below, and it stops the whole test if it fails.
        ASSERT_EQ(celsius.has_value(), testCase.celsius.has_value()) << testCase.raw;
        if (celsius) {
            EXPECT_NEAR(*celsius, *testCase.celsius, 1e-9) << testCase.raw;
            EXPECT_EQ(batteryTemperatureLevel(*celsius), testCase.level) << testCase.raw;
        }

        // Sends the same raw value through the provider as well, so the property name and the
        // handling of rejected values are covered. A new fixture for each row keeps an earlier
        // temperature out.
        Fixture fixture;
        auto entry = installedBattery();
        entry.emplace("Temperature", testCase.raw);
        fixture.registry->entries = {entry};
        const auto power = fixture.provider.currentPowerContext();
        // Compared without a tolerance, because the provider should give the very value the
        // converter gave.
        EXPECT_EQ(power.batteryTemperatureCelsius(), celsius) << testCase.raw;
        // Level and temperature must be present or absent together.
        EXPECT_EQ(power.batteryTemperatureLevel(), testCase.level) << testCase.raw;
    }
}

// The percentage is 100 times current divided by maximum, rounded to the nearest whole number and
// held within 0 to 100. 57 of 200 is 28.5 and gives 29, 1 of 200 is 0.5 and gives 1, while 1 of
// 201 is just below a half and gives 0. A maximum of zero or less gives no percentage at all.
TEST(SystemPowerContextProvider, BatteryLevelRoundsHalvesAwayFromZeroExactly) {
    // With capacities this large, multiplying by 100 in 64 bits would overflow, so these rows
    // check that the calculation avoids it. Half of the maximum is rounded down by the integer
    // division and still has to give 50.
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t current, maximum;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {4100, 5000, 82},
        {4975, 10000, 50},
        {29, 200, 15}, // 14.5 exactly; doubles give 14.4999...
        {57, 200, 29},
        {1, 201, 0},
        {1, 200, 1},
        {200, 200, 100},
        {130, 100, 100},
        {-5, 100, 0},
        {-29, 200, 0},
        {4100, 0, std::nullopt},
        {4100, -1, std::nullopt},
        {maximum, maximum, 100},
        {maximum - 1, maximum, 100},
        {maximum / 2, maximum, 50},
        {minimum, 1, 0},
        {maximum, 1, 100},
    };
    // Current and maximum are both printed because several rows share one of them.
    for (const auto& testCase : cases) {
        EXPECT_EQ(SystemPowerContextProvider::batteryLevelPercent(testCase.current, testCase.maximum), testCase.percent)
            << testCase.current << " of " << testCase.maximum;
    }

    // The same 29 of 200 now travels through an entry, which ties the calculation to the two
    // property names.
    Fixture fixture;
    auto entry = installedBattery();
    entry.emplace("CurrentCapacity", std::int64_t{29});
    entry.emplace("MaxCapacity", std::int64_t{200});
    fixture.registry->entries = {entry};
    EXPECT_EQ(fixture.provider.currentPowerContext().batteryLevelPercent(), 15);
    // With only one of the two capacities left there is nothing to divide by, so the level is
    // absent.
    fixture.registry->entries[0].erase("MaxCapacity");
    EXPECT_EQ(fixture.provider.currentPowerContext().batteryLevelPercent(), std::nullopt);
}

// An entry can hold integers, doubles, booleans or text, and the readers differ in what they
// accept. Integers may come from either number type but not from a boolean, whereas booleans may
// also come from numbers. Text is refused by both, even when it spells a number.
TEST(SystemPowerContextProvider, PropertyReadersKeepOnlyNumbersAndBooleans) {
    const PowerSourceRegistryEntry entry{
        {"int", std::int64_t{-7}},
        {"double", 3031.9},
        {"negativeDouble", -2.7},
        {"nan", std::nan("")},
        {"huge", 1e30},
        {"true", true},
        {"false", false},
        {"zero", std::int64_t{0}},
        {"string", std::string("1")},
        {"halfDouble", 0.5},
    };
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "int"), -7);
    // The fraction is cut off toward zero, not rounded: 3031.9 gives 3031, and -2.7 below gives
    // -2.
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "double"), 3031);
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "negativeDouble"), -2);
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "nan"), std::nullopt);
    // 1e30 is far beyond a 64-bit integer, and converting it directly would be undefined behaviour
    // in C++, so the result has to be absent.
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "huge"), std::nullopt);
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "true"), std::nullopt);
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "string"), std::nullopt);
    EXPECT_EQ(SystemPowerContextProvider::integerProperty(entry, "missing"), std::nullopt);

    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "true"), true);
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "false"), false);
    // A number counts as true when it isn't zero, negative ones included.
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "int"), true);
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "zero"), false);
    // The double itself is compared with zero; cutting it to an integer first would turn 0.5 into
    // false.
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "halfDouble"), true);
    // NaN is not zero either, but it yields no value instead of true.
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "nan"), std::nullopt);
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "string"), std::nullopt);
    EXPECT_EQ(SystemPowerContextProvider::booleanProperty(entry, "missing"), std::nullopt);
}

// Three entries are offered in order: one without the installed property, the candidate under
// test, and one that is certainly installed. The percentage reveals which was chosen, since they
// would give 50, 10 and 90.
TEST(SystemPowerContextProvider, TheFirstInstalledEntryIsTheBattery) {
    struct Case {
        const char* what;
        // Holds any of the value types an entry can have, because the point is which of them count
        // as installed.
        PowerSourceRegistryValue installed;
        bool counts;
    };
    const Case cases[] = {
        {"boolean true", true, true},    {"number 1", std::int64_t{1}, true},  {"number 1.0", 1.0, true},
        {"boolean false", false, false}, {"number 0", std::int64_t{0}, false}, {"string", std::string("1"), false},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        PowerSourceRegistryEntry candidate{{"BatteryInstalled", testCase.installed},
                                           {"CurrentCapacity", std::int64_t{10}},
                                           {"MaxCapacity", std::int64_t{100}}};
        PowerSourceRegistryEntry other{
            {"BatteryInstalled", true}, {"CurrentCapacity", std::int64_t{90}}, {"MaxCapacity", std::int64_t{100}}};
        // The first entry lacks BatteryInstalled and must be passed over in each case, so the
        // choice is not simply the first in the list.
        fixture.registry->entries = {{{"CurrentCapacity", std::int64_t{50}}}, candidate, other};
        const auto power = fixture.provider.currentPowerContext();
        // True in either outcome, because the last entry is there to fall back on.
        EXPECT_TRUE(power.isAvailable()) << testCase.what;
        // When the candidate counts, its 10 wins over the later 90, which shows that the search
        // ends at the first match.
        EXPECT_EQ(power.batteryLevelPercent(), testCase.counts ? 10 : 90) << testCase.what;
    }
}

// The providing type decides whenever its text is recognised, even where ExternalConnected says
// otherwise. Only when the type is missing or unrecognised does the battery's ExternalConnected
// choose between mains and battery power.
TEST(SystemPowerContextProvider, ExternalConnectedReplacesOnlyAnUnknownSource) {
    struct Case {
        std::optional<std::string> providingType;
        bool hasBattery;
        std::optional<bool> externalConnected;
        PowerSourceKind source;
    };
    // The Wall Socket row has text that matches no kind, so the false flag turns it into battery
    // power. In the row without a type and without an installed battery the flag is true but
    // ignored, as it is read from the battery's entry only, and the source stays unknown.
    const Case cases[] = {
        {"AC Power", true, false, PowerSourceKind::acPower},
        {"Battery Power", true, true, PowerSourceKind::batteryPower},
        {"UPS Power", true, std::nullopt, PowerSourceKind::upsPower},
        {"Off Line", true, true, PowerSourceKind::offline},
        {std::nullopt, true, true, PowerSourceKind::acPower},
        {std::nullopt, true, false, PowerSourceKind::batteryPower},
        {std::nullopt, true, std::nullopt, PowerSourceKind::unknown},
        {"Wall Socket", true, false, PowerSourceKind::batteryPower},
        {std::nullopt, false, true, PowerSourceKind::unknown},
        {"AC Power", false, std::nullopt, PowerSourceKind::acPower},
    };
    for (const auto& testCase : cases) {
        Fixture fixture;
        fixture.registry->providingType = testCase.providingType;
        PowerSourceRegistryEntry entry{{"BatteryInstalled", testCase.hasBattery}};
        // Leaves the property out when the case has none; storing false would instead mean not
        // connected and give battery power.
        if (testCase.externalConnected) {
            entry.emplace("ExternalConnected", *testCase.externalConnected);
        }
        fixture.registry->entries = {entry};
        EXPECT_EQ(fixture.provider.currentPowerContext().source(), testCase.source)
            << testCase.providingType.value_or("(none)") << " battery " << testCase.hasBattery;
    }
}

// The entry carries a charge, a charging flag and a temperature that are valid by themselves, but
// it isn't installed, so none of them may reach the context. Availability refers to the battery:
// it is false although the source is known.
TEST(SystemPowerContextProvider, WithoutABatteryOnlyTheSourceAndLowPowerModeRemain) {
    Fixture fixture;
    fixture.registry->providingType = "AC Power";
    fixture.registry->entries = {{{"BatteryInstalled", false},
                                  {"CurrentCapacity", std::int64_t{50}},
                                  {"MaxCapacity", std::int64_t{100}},
                                  {"IsCharging", true},
                                  {"Temperature", std::int64_t{3031}}}};
    fixture.lowPowerMode->enabled = true;
    EXPECT_EQ(fixture.provider.currentPowerContext(),
              PowerContextSnapshot(false, PowerSourceKind::acPower, std::nullopt, std::nullopt, std::nullopt, true,
                                   std::nullopt, std::nullopt));
}

TEST(SystemPowerContextProvider, ReadsEveryBatteryValueAndLowPowerModeEachTime) {
    Fixture fixture;
    fixture.registry->providingType = "Battery Power";
    // The property types are mixed on purpose. 4100 of 5000 gives 82, the number 0 for IsCharging
    // reads as false, and the temperature is text, so it gives neither degrees nor a level
    // although 3031 as a number would be valid.
    fixture.registry->entries = {{{"BatteryInstalled", true},
                                  {"CurrentCapacity", std::int64_t{4100}},
                                  {"MaxCapacity", std::int64_t{5000}},
                                  {"IsCharging", std::int64_t{0}},
                                  {"FullyCharged", false},
                                  {"Temperature", std::string("3031")}}};
    EXPECT_EQ(
        fixture.provider.currentPowerContext(),
        PowerContextSnapshot(true, PowerSourceKind::batteryPower, 82, false, false, false, std::nullopt, std::nullopt));
    // Switched after the first context was read: a provider that remembered the earlier answer
    // would fail here.
    fixture.lowPowerMode->enabled = true;
    EXPECT_TRUE(fixture.provider.currentPowerContext().isLowPowerModeEnabled());
}

// The texts must match in full, including upper and lower case. An unrecognised text gives unknown
// and not an error, which is what lets ExternalConnected take over in the provider.
TEST(PowerSourceKind, FromTheProvidingTypeTextExactly) {
    EXPECT_EQ(powerSourceKind("AC Power"), PowerSourceKind::acPower);
    EXPECT_EQ(powerSourceKind("Battery Power"), PowerSourceKind::batteryPower);
    EXPECT_EQ(powerSourceKind("UPS Power"), PowerSourceKind::upsPower);
    EXPECT_EQ(powerSourceKind("Off Line"), PowerSourceKind::offline);
    EXPECT_EQ(powerSourceKind("ac power"), PowerSourceKind::unknown);
    EXPECT_EQ(powerSourceKind(""), PowerSourceKind::unknown);
}

} // namespace
} // namespace torrivane
