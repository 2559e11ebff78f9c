#include <gtest/gtest.h>

#include "platform/linux/ThermalPressureNotifySource.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

std::filesystem::path fixture(const std::string& machine, const std::string& state) {
    return std::filesystem::path(TORRIVANE_FIXTURES_DIR) / machine / state;
}

// A fixture tree copied where the test can change it between reads.
void copyFixture(const std::string& machine, const std::string& state, const testing::TemporaryDirectory& tree) {
    std::filesystem::copy(fixture(machine, state), tree.path(), std::filesystem::copy_options::recursive);
}

void writeCoolingDevice(const testing::TemporaryDirectory& tree, int number, const std::string& type,
                        const std::string& current, const std::string& maximum) {
    const std::string folder = "sys/class/thermal/cooling_device" + std::to_string(number) + "/";
    tree.write(folder + "type", type + "\n");
    tree.write(folder + "cur_state", current);
    tree.write(folder + "max_state", maximum);
}

std::optional<std::uint64_t> firstState(const std::filesystem::path& root) {
    ThermalPressureNotifySource source(root);
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    return token ? source.getState(*token) : std::nullopt;
}

TEST(ThermalPressureNotifySource, RawStateFromDevicesEventsAndCriticalTrips) {
    struct Case {
        std::vector<CoolingDeviceState> devices;
        bool newEvents;
        bool critical;
        std::uint64_t state;
    };
    const Case cases[] = {
        {{}, false, false, 0},       {{{0, 3}, {0, 50}}, false, false, 0},
        {{{1, 3}}, false, false, 1}, {{{2, 5}}, false, false, 1},
        {{{1, 2}}, false, false, 2}, // exactly half
        {{{3, 5}}, false, false, 2}, {{{2, 3}, {1, 3}}, false, false, 2},
        {{{3, 3}}, false, false, 3}, {{{1, 1}}, false, false, 3},
        {{{0, 3}}, true, false, 1},  {{{2, 3}}, true, false, 2},
        {{{0, 3}}, false, true, 4},  {{{4, 3}, {-1, 3}, {1, 0}}, false, false, 0}, // inconsistent values never count
    };
    for (const auto& testCase : cases) {
        ThermalPressureSignals signals;
        signals.passiveCoolingDevices = testCase.devices;
        signals.criticalTripReached = testCase.critical;
        EXPECT_EQ(ThermalPressureNotifySource::rawState(signals, testCase.newEvents), testCase.state)
            << testCase.devices.size() << " devices, events " << testCase.newEvents;
    }
}

TEST(ThermalPressureNotifySource, OnlyPassiveCoolingDevicesCount) {
    struct Case {
        std::string type;
        std::string current;
        std::string maximum;
        std::optional<std::uint64_t> state; // absent: not a source at all
    };
    const Case cases[] = {
        {"Processor", "1\n", "3\n", 1},
        {"cpufreq-cpu0", "2\n", "4\n", 2},
        {"thermal-cpufreq-0", "5\n", "5\n", 3},
        {"thermal-devfreq-0", "1\n", "6\n", 1},
        {"intel_powerclamp", "25\n", "50\n", 2},
        {"intel_powerclamp", "-1\n", "50\n", 0}, // idle
        {"Processor", "7\n", "3\n", 0},          // current beyond the range
        {"Processor", "busy\n", "3\n", 0},
        {"Processor", "1\n", "0\n", std::nullopt}, // no range: nothing to throttle
        {"Processor", "1\n", "", std::nullopt},
        {"Fan", "1\n", "1\n", std::nullopt},
        {"LCD", "10\n", "15\n", std::nullopt},
        {"TCC Offset", "10\n", "63\n", std::nullopt},
    };
    for (const auto& testCase : cases) {
        testing::TemporaryDirectory tree;
        writeCoolingDevice(tree, 0, testCase.type, testCase.current, testCase.maximum);
        EXPECT_EQ(firstState(tree.path()), testCase.state) << testCase.type << " " << testCase.current;
    }
}

TEST(ThermalPressureNotifySource, RegistrationNeedsTheKeyAndASource) {
    ThermalPressureNotifySource intel(fixture("intel-laptop", "cool"));
    EXPECT_EQ(intel.registerCheck("com.apple.system.thermalstate"), std::nullopt);
    EXPECT_NE(intel.registerCheck("com.apple.system.thermalpressurelevel"), std::nullopt);
    for (const char* machine : {"apple-silicon-laptop", "virtual-machine"}) {
        ThermalPressureNotifySource source(fixture(machine, "cool"));
        EXPECT_EQ(source.registerCheck(thermalPressureNotificationKey), std::nullopt) << machine;
    }

    // A critical trip alone, or throttle counters alone, are enough.
    testing::TemporaryDirectory zoneOnly;
    zoneOnly.write("sys/class/thermal/thermal_zone0/temp", "40000\n");
    zoneOnly.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n");
    zoneOnly.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "105000\n");
    EXPECT_EQ(firstState(zoneOnly.path()), 0u);
    testing::TemporaryDirectory countersOnly;
    countersOnly.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "4\n");
    EXPECT_EQ(firstState(countersOnly.path()), 0u);
}

TEST(ThermalPressureNotifySource, ThrottleCounterIncrementsBetweenReads) {
    testing::TemporaryDirectory tree;
    copyFixture("intel-laptop", "cool", tree);
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token);
    EXPECT_EQ(source.getState(*token), 0u) << "counts from earlier are no new events";

    const std::string counter = "sys/devices/system/cpu/cpu3/thermal_throttle/package_throttle_count";
    tree.write(counter, "4\n");
    EXPECT_EQ(source.getState(*token), 1u);
    EXPECT_EQ(source.getState(*token), 0u) << "no new events since the previous read";

    tree.write(counter, "0\n");
    EXPECT_EQ(source.getState(*token), 0u) << "a counter that went down is no event";
    tree.write(counter, "garbage\n");
    EXPECT_EQ(source.getState(*token), 0u);
    tree.write(counter, "1\n");
    EXPECT_EQ(source.getState(*token), 0u) << "an unreadable counter starts over";

    // A CPU brought online starts its counters: no event until they rise.
    const std::string added = "sys/devices/system/cpu/cpu8/thermal_throttle/core_throttle_count";
    tree.write(added, "17\n");
    EXPECT_EQ(source.getState(*token), 0u);
    tree.write(added, "18\n");
    EXPECT_EQ(source.getState(*token), 1u);
}

TEST(ThermalPressureNotifySource, EachTokenCountsFromItsOwnReads) {
    testing::TemporaryDirectory tree;
    copyFixture("intel-laptop", "cool", tree);
    ThermalPressureNotifySource source(tree.path());
    const auto first = source.registerCheck(thermalPressureNotificationKey);
    const auto second = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    tree.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "9\n");
    EXPECT_EQ(source.getState(*first), 1u);
    EXPECT_EQ(source.getState(*second), 1u);

    source.cancel(*first);
    EXPECT_EQ(source.getState(*first), std::nullopt);
    EXPECT_EQ(source.getState(*second), 0u);
    EXPECT_EQ(source.getState(12345), std::nullopt);
}

TEST(ThermalPressureNotifySource, SourcesThatVanishGiveNoState) {
    testing::TemporaryDirectory tree;
    writeCoolingDevice(tree, 0, "Processor", "1\n", "3\n");
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token);
    std::filesystem::remove_all(tree.path() / "sys");
    EXPECT_EQ(source.getState(*token), std::nullopt);
}

TEST(ThermalPressureNotifySource, FixtureMachinesAndStates) {
    const std::tuple<std::string, std::string, std::uint64_t> cases[] = {
        {"intel-laptop", "cool", 0}, {"intel-laptop", "throttling", 2}, {"intel-laptop", "critical", 4},
        {"amd-laptop", "cool", 0},   {"amd-laptop", "throttling", 1},   {"amd-laptop", "critical", 4},
    };
    for (const auto& [machine, state, expected] : cases) {
        EXPECT_EQ(firstState(fixture(machine, state)), expected) << machine << "/" << state;
    }
}

} // namespace
} // namespace torrivane
