/*
 * Checks how Linux power supply attributes become one providing type and one entry for each system
 * battery. The first tests build PowerSupply values by hand and pass them to the static functions,
 * so no files are involved. The last two go through readSupplies() on a folder tree: a fixture
 * first, then a tree that changes between reads. An absent attribute and an absent key both mean
 * unknown, which the tests keep apart from false and zero.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Also builds USB supplies through the type argument. Whatever is not set here stays at its
// default, which lets a test compare a whole supply that was read from files with the result.
PowerSupply mains(std::string name, std::int64_t online, std::string type = "Mains") {
    PowerSupply supply;
    supply.name = std::move(name);
    supply.type = std::move(type);
    supply.online = online;
    return supply;
}

// Gives a battery that is installed and half full, so a test changes only what it is about.
// Without a scope it counts as a system battery; "Device" marks one inside a peripheral.
PowerSupply battery(std::string name, std::string status, std::optional<std::string> scope = std::nullopt) {
    PowerSupply supply;
    supply.name = std::move(name);
    supply.type = "Battery";
    supply.present = "1";
    supply.status = std::move(status);
    supply.scope = std::move(scope);
    supply.capacity = 50;
    return supply;
}

TEST(SysfsPowerSourceRegistry, ProvidingTypeFromTheSystemSupplies) {
    // Online, but it belongs to a device, so it must not count as the computer's charger.
    PowerSupply deviceCharger = mains("usb-device", 1, "USB");
    deviceCharger.scope = "Device";
    // Discharging would normally mean battery power; present "0" has to overrule it.
    PowerSupply removed = battery("BAT0", "Discharging");
    removed.present = "0";
    // Only the name and type are set: a UPS counts without an online value or a status.
    PowerSupply ups;
    ups.name = "ups";
    ups.type = "UPS";

    struct Case {
        const char* what;
        std::vector<PowerSupply> supplies;
        std::optional<std::string> type;
    };
    // An online charger wins, also over a UPS, wherever it stands in the list. Battery power needs
    // a system battery that is present and discharging. "Not charging" with no adapter listed
    // proves neither source, so the answer is nullopt, not a guess.
    const Case cases[] = {
        {"mains online", {mains("AC", 1), battery("BAT0", "Charging")}, "AC Power"},
        {"usb-c charger only", {mains("AC", 0), mains("ucsi", 1, "USB"), battery("BAT0", "Charging")}, "AC Power"},
        {"older usb type", {mains("usb", 1, "USB_PD")}, "AC Power"},
        {"online 2 is online", {mains("ucsi", 2, "USB")}, "AC Power"},
        {"desktop without battery", {mains("ACAD", 1)}, "AC Power"},
        {"on battery", {mains("AC", 0), battery("BAT0", "Discharging")}, "Battery Power"},
        {"mouse battery only", {battery("hid-battery", "Discharging", "Device")}, std::nullopt},
        {"mouse first, system battery charging",
         {battery("a-mouse", "Discharging", "Device"), mains("AC", 1), battery("BAT0", "Charging")},
         "AC Power"},
        {"a device's usb supply is no charger", {deviceCharger, battery("BAT0", "Discharging")}, "Battery Power"},
        {"ups", {ups, battery("BAT0", "Full")}, "UPS Power"},
        {"mains beats ups", {ups, mains("AC", 1)}, "AC Power"},
        {"removed battery", {removed}, std::nullopt},
        {"not charging, no adapter listed", {battery("BAT0", "Not charging")}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SysfsPowerSourceRegistry::providingPowerSourceType(testCase.supplies), testCase.type)
            << testCase.what;
    }
}

TEST(SysfsPowerSourceRegistry, EntriesForSystemBatteriesOnly) {
    PowerSupply withoutPresent = battery("BAT1", "Unknown");
    withoutPresent.present.reset();
    PowerSupply oddPresent = battery("BAT2", "Full");
    oddPresent.present = "yes";
    // Five supplies give three entries: the mouse battery and the adapter get none, and the
    // batteries keep their order.
    const auto entries = SysfsPowerSourceRegistry::powerSourceEntries(
        {battery("a-mouse", "Discharging", "Device"), mains("AC", 0), battery("BAT0", "Charging", "System"),
         withoutPresent, oddPresent});
    // Stops the test here on a wrong count, since the indexes below would run past the end.
    ASSERT_EQ(entries.size(), 3u);
    // The present text is passed on as far as it can be read: "1" becomes the integer 1, "yes"
    // stays a string, and a missing file gives true.
    EXPECT_EQ(entries[0].at("BatteryInstalled"), PowerSourceRegistryValue{std::int64_t{1}});
    EXPECT_EQ(entries[0].at("IsCharging"), PowerSourceRegistryValue{true});
    EXPECT_EQ(entries[0].at("FullyCharged"), PowerSourceRegistryValue{false});
    EXPECT_EQ(entries[0].at("ExternalConnected"), PowerSourceRegistryValue{false});
    EXPECT_EQ(entries[1].at("BatteryInstalled"), PowerSourceRegistryValue{true}) << "no present file";
    EXPECT_FALSE(entries[1].contains("IsCharging")) << "status Unknown says nothing";
    EXPECT_FALSE(entries[1].contains("FullyCharged"));
    EXPECT_EQ(entries[2].at("BatteryInstalled"), PowerSourceRegistryValue{std::string("yes")});
    EXPECT_EQ(entries[2].at("FullyCharged"), PowerSourceRegistryValue{true});
}

TEST(SysfsPowerSourceRegistry, StatusFlags) {
    struct Case {
        std::optional<std::string> status;
        std::optional<bool> charging, full;
    };
    // Only exact spellings count, so lowercase "charging" says as little as "Unknown". "Not
    // charging" is a firm no to both flags.
    const Case cases[] = {
        {"Charging", true, false},
        {"Discharging", false, false},
        {"Not charging", false, false},
        {"Full", false, true},
        {"Unknown", std::nullopt, std::nullopt},
        {"charging", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // The helper takes a plain string, so the status, which may be absent, is set afterwards.
        PowerSupply supply = battery("BAT0", "");
        supply.status = testCase.status;
        const auto entry = SysfsPowerSourceRegistry::powerSourceEntries({supply}).at(0);
        // Turns a missing key into nullopt, so that unknown cannot pass for false. A value of
        // another kind makes std::get throw.
        const auto flag = [&](const char* key) -> std::optional<bool> {
            return entry.contains(key) ? std::optional<bool>(std::get<bool>(entry.at(key))) : std::nullopt;
        };
        EXPECT_EQ(flag("IsCharging"), testCase.charging) << testCase.status.value_or("(none)");
        EXPECT_EQ(flag("FullyCharged"), testCase.full) << testCase.status.value_or("(none)");
    }
}

TEST(SysfsPowerSourceRegistry, CapacitiesPreferThePercentThenEnergyThenCharge) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> capacity, energyNow, energyFull, chargeNow, chargeFull;
        std::optional<std::int64_t> current, maximum;
    };
    // A percent from 0 to 100 is used with a maximum of 100, even when energy values exist.
    // Otherwise the first complete pair is passed on unscaled: -5 with energy 29 and 200 gives 29
    // of 200. Halves of different pairs are never joined, since energy and charge have different
    // units; the last case has 29 from one and 4382000 from the other, and gives nothing.
    const Case cases[] = {
        {"percent", 57, 25710000, 45120000, std::nullopt, std::nullopt, 57, 100},
        {"percent above 100 is no value", 130, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"firmware nonsense", std::numeric_limits<std::int64_t>::max(), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"negative percent", -5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nonsense percent, energy answers", -5, 29, 200, std::nullopt, std::nullopt, 29, 200},
        {"empty and full", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 100},
        {"full", 100, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 100, 100},
        {"energy", std::nullopt, 29, 200, 1, 2, 29, 200},
        {"charge", std::nullopt, 29, std::nullopt, 1797000, 4382000, 1797000, 4382000},
        {"nothing complete", std::nullopt, 29, std::nullopt, std::nullopt, 4382000, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        PowerSupply supply = battery("BAT0", "Discharging");
        // Replaces the helper's 50, which would otherwise answer in every case.
        supply.capacity = testCase.capacity;
        supply.energyNow = testCase.energyNow;
        supply.energyFull = testCase.energyFull;
        supply.chargeNow = testCase.chargeNow;
        supply.chargeFull = testCase.chargeFull;
        const auto entry = SysfsPowerSourceRegistry::powerSourceEntries({supply}).at(0);
        const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
            return entry.contains(key) ? std::optional(std::get<std::int64_t>(entry.at(key))) : std::nullopt;
        };
        EXPECT_EQ(integer("CurrentCapacity"), testCase.current) << testCase.what;
        EXPECT_EQ(integer("MaxCapacity"), testCase.maximum) << testCase.what;
    }
}

TEST(SysfsPowerSourceRegistry, TemperatureInTenthsOfAKelvinAndExternalPower) {
    PowerSupply warm = battery("BAT0", "Charging");
    // 350 tenths of a degree Celsius are 350 + 2731.5 = 3081.5 tenths of a kelvin. Cut down to
    // 3081 that would read as 34.95 degrees.
    warm.temperature = 350; // 35.0 degrees must stay warm: 3082 is 35.05
    PowerSupply absurd = battery("BAT1", "Charging");
    // Adding the kelvin offset to this value would overflow, so the key is left out while the
    // battery keeps its entry.
    absurd.temperature = std::numeric_limits<std::int64_t>::max();
    auto entries = SysfsPowerSourceRegistry::powerSourceEntries({mains("AC", 1), warm, absurd});
    EXPECT_EQ(entries.at(0).at("Temperature"), PowerSourceRegistryValue{std::int64_t{3082}});
    EXPECT_FALSE(entries.at(1).contains("Temperature")) << "no overflow";
    EXPECT_EQ(entries.at(0).at("ExternalConnected"), PowerSourceRegistryValue{true});

    // One online adapter is enough, although the first one listed is offline.
    entries = SysfsPowerSourceRegistry::powerSourceEntries({mains("AC", 0), mains("ucsi", 1, "USB"), warm});
    EXPECT_EQ(entries.at(0).at("ExternalConnected"), PowerSourceRegistryValue{true});
    entries = SysfsPowerSourceRegistry::powerSourceEntries({warm});
    EXPECT_FALSE(entries.at(0).contains("ExternalConnected")) << "no adapter listed: unknown";
}

TEST(SysfsPowerSourceRegistry, ReadsEverySupplyFolder) {
    // The constructor takes a folder that stands in for the root of the file system; the supplies
    // lie in sys/class/power_supply below it.
    const SysfsPowerSourceRegistry registry(std::filesystem::path(TORRIVANE_FIXTURES_DIR) /
                                            "intel-laptop/bluetooth-mouse-battery");
    const auto supplies = registry.readSupplies();
    ASSERT_EQ(supplies.size(), 5u);
    // Comparing the whole value also shows that no further attribute was read for the adapter. The
    // fixed indexes need the supplies in a steady order, which a directory listing does not
    // promise.
    EXPECT_EQ(supplies[0], mains("AC", 1));
    const PowerSupply& bat0 = supplies[1];
    EXPECT_EQ(bat0.name, "BAT0");
    EXPECT_EQ(bat0.type, "Battery");
    EXPECT_EQ(bat0.scope, std::nullopt);
    EXPECT_EQ(bat0.status, "Charging");
    EXPECT_EQ(bat0.present, "1");
    // The percent agrees with the energy values: 32000000 of 45120000 is about 70.9.
    EXPECT_EQ(bat0.capacity, 71);
    EXPECT_EQ(bat0.energyNow, 32000000);
    EXPECT_EQ(bat0.energyFull, 45120000);
    EXPECT_EQ(bat0.chargeNow, std::nullopt);
    EXPECT_EQ(bat0.temperature, std::nullopt);
    EXPECT_EQ(supplies[2].scope, "Device");
    EXPECT_EQ(registry.providingPowerSourceType(), "AC Power");
    EXPECT_EQ(registry.powerSourceEntries().size(), 1u) << "the mouse battery is no power source";

    // One read of the folders answers both.
    EXPECT_EQ(registry.snapshot(),
              (PowerSourceRegistrySnapshot{registry.providingPowerSourceType(), registry.powerSourceEntries()}));

    // Without a power supply folder the result is empty and nothing is thrown.
    testing::TemporaryDirectory empty;
    EXPECT_TRUE(SysfsPowerSourceRegistry(empty.path()).readSupplies().empty());
    EXPECT_EQ(SysfsPowerSourceRegistry(empty.path()).providingPowerSourceType(), std::nullopt);
}

// One registry lives through all the changes and is compared after each with a new one, which
// cannot hold anything from an earlier read.
TEST(SysfsPowerSourceRegistry, EachReadSeesWhatChangedSinceThePreviousOne) {
    testing::TemporaryDirectory tree;
    // The prefix, "energy" or "charge", picks which pair of attribute files the battery has.
    const auto writeBattery = [&](const std::string& name, const std::string& prefix) {
        const std::string folder = "sys/class/power_supply/" + name + "/";
        tree.write(folder + "type", "Battery\n");
        tree.write(folder + "status", "Discharging\n");
        tree.write(folder + "present", "1\n");
        tree.write(folder + prefix + "_now", "20000000\n");
        tree.write(folder + prefix + "_full", "40000000\n");
    };
    tree.write("sys/class/power_supply/AC/type", "Mains\n");
    tree.write("sys/class/power_supply/AC/online", "0\n");
    writeBattery("BAT0", "energy");
    const SysfsPowerSourceRegistry registry(tree.path());
    const auto supplies = tree.path() / "sys/class/power_supply";
    // The order matters: each change works on the tree the previous ones left.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the charger plugged in", [&] { tree.write("sys/class/power_supply/AC/online", "1\n"); }},
        {"the battery charging",
         [&] {
             tree.write("sys/class/power_supply/BAT0/status", "Charging\n");
             tree.write("sys/class/power_supply/BAT0/energy_now", "21000000\n");
         }},
        {"a second battery put in", [&] { writeBattery("BAT1", "charge"); }},
        {"a battery registered again with other attributes",
         [&] {
             // Builds the new battery under a spare name and then swaps it in, so BAT0 is the same
             // path with other files: charge and temp in place of energy. The old folder has to go
             // first, because a rename onto a folder with content fails.
             writeBattery("BAT9", "charge");
             tree.write("sys/class/power_supply/BAT9/temp", "312\n");
             std::filesystem::remove_all(supplies / "BAT0");
             std::filesystem::rename(supplies / "BAT9", supplies / "BAT0");
         }},
        {"a battery taken out", [&] { std::filesystem::remove_all(supplies / "BAT1"); }},
        {"the charger gone", [&] { std::filesystem::remove_all(supplies / "AC"); }},
    };
    // This first read gives the registry a state that could go stale.
    EXPECT_EQ(registry.readSupplies(), SysfsPowerSourceRegistry(tree.path()).readSupplies());
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(registry.readSupplies(), SysfsPowerSourceRegistry(tree.path()).readSupplies()) << what;
        // Reads again with nothing changed in between.
        EXPECT_EQ(registry.snapshot(), SysfsPowerSourceRegistry(tree.path()).snapshot()) << what << ", again";
    }
    // AC and BAT1 are gone by now, so BAT0 is the first supply.
    EXPECT_EQ(registry.readSupplies().front().temperature, 312) << "the battery registered again";
}

} // namespace
} // namespace torrivane
