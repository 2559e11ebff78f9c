/*
 * Turns heat signals from a Linux-style folder tree into a pressure number from 0 to 4, or into no
 * state when nothing can be told. The static rules are checked on plain values: cooling devices,
 * clocks, firmware flags and the text of proc/stat. The remaining tests build a source over a
 * tree, register the key for a token, then call getState with it, often rewriting files in
 * between. That order matters, because counters and clocks are judged by their change since an
 * earlier read, while devices, critical trips and firmware flags count as they stand at the read.
 */
#include <gtest/gtest.h>

#include "platform/linux/ThermalPressureNotifySource.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// The returned folder belongs to the shared fixtures, so tests read it in place. A test that
// writes works on a copy made by copyFixture.
std::filesystem::path fixture(const std::string& machine, const std::string& state) {
    return std::filesystem::path(TORRIVANE_FIXTURES_DIR) / machine / state;
}

// A fixture tree copied where the test can change it between reads.
void copyFixture(const std::string& machine, const std::string& state, const testing::TemporaryDirectory& tree) {
    // The target folder exists already, so the contents of the state folder land directly below it
    // and paths such as sys/class keep their place under the root.
    std::filesystem::copy(fixture(machine, state), tree.path(), std::filesystem::copy_options::recursive);
}

// The type gets its newline here, but the two numbers are written exactly as given. A case can
// therefore pass an empty string to make a file that exists and holds nothing.
void writeCoolingDevice(const testing::TemporaryDirectory& tree, int number, const std::string& type,
                        const std::string& current, const std::string& maximum) {
    const std::string folder = "sys/class/thermal/cooling_device" + std::to_string(number) + "/";
    tree.write(folder + "type", type + "\n");
    tree.write(folder + "cur_state", current);
    tree.write(folder + "max_state", maximum);
}

// An empty result has two possible causes: the registration was refused, or the read after it had
// nothing to tell. As there is a single read right after registering, throttle counters and clocks
// have no time to change and cannot raise the result.
std::optional<std::uint64_t> firstState(const std::filesystem::path& root) {
    ThermalPressureNotifySource source(root);
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    return token ? source.getState(*token) : std::nullopt;
}

// Each device is rated by its share of its own range, and the highest rating wins. With 2 of 5 the
// share is 40 %, below half, so the state is 1; 3 of 5 is past half and gives 2; a device at its
// maximum gives 3. New throttle events lift 0 to 1 but leave a 2 as it is, and a critical trip
// gives 4 even with idle devices.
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
        // Fields that are not set here, such as the firmware flags, keep their defaults and must
        // add nothing to the state.
        ThermalPressureSignals signals;
        signals.passiveCoolingDevices = testCase.devices;
        signals.criticalTripReached = testCase.critical;
        EXPECT_EQ(ThermalPressureNotifySource::rawState(signals, testCase.newEvents), testCase.state)
            << testCase.devices.size() << " devices, events " << testCase.newEvents;
    }
}

// The maximum decides whether a device is a source, the current value only how much it counts. An
// unusable current value (-1, 7 of 3, or a word) still lets the registration succeed and gives 0,
// while a maximum of 0 or an empty file leaves no source and so no token. Fans, displays and
// offsets are left out by their type, even at full state.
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
    // A key that merely resembles the right one is refused, although this machine does have
    // sources.
    EXPECT_EQ(intel.registerCheck("com.apple.system.thermalstate"), std::nullopt);
    // The key is spelled out here, where the other tests use the constant, so a change of the
    // accepted string shows up.
    EXPECT_NE(intel.registerCheck("com.apple.system.thermalpressurelevel"), std::nullopt);
    // These trees hold nothing the source can use, so even the right key gets no token. A caller
    // learns this at registration, not from a state that stays 0.
    for (const char* machine : {"apple-silicon-laptop", "virtual-machine"}) {
        ThermalPressureNotifySource source(fixture(machine, "cool"));
        EXPECT_EQ(source.registerCheck(thermalPressureNotificationKey), std::nullopt) << machine;
    }

    // A critical trip alone, or throttle counters alone, are enough.
    testing::TemporaryDirectory zoneOnly;
    // At 40 degrees the zone is far below its critical trip of 105. The trip can still be reached
    // later, which is enough for a token, and until then the state is 0.
    zoneOnly.write("sys/class/thermal/thermal_zone0/temp", "40000\n");
    zoneOnly.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n");
    zoneOnly.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "105000\n");
    EXPECT_EQ(firstState(zoneOnly.path()), 0u);
    testing::TemporaryDirectory countersOnly;
    // The count of 4 was there before the registration, so it is the starting point and not four
    // new events.
    countersOnly.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "4\n");
    EXPECT_EQ(firstState(countersOnly.path()), 0u);
}

TEST(ThermalPressureNotifySource, ThrottleCounterIncrementsBetweenReads) {
    testing::TemporaryDirectory tree;
    copyFixture("intel-laptop", "cool", tree);
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    // The test must stop here without a token, since reading the value of an empty optional is
    // undefined behaviour.
    ASSERT_TRUE(token);
    EXPECT_EQ(source.getState(*token), 0u) << "counts from earlier are no new events";

    const std::string counter = "sys/devices/system/cpu/cpu3/thermal_throttle/package_throttle_count";
    // One counter file among many is raised, and the first read after it reports the rise. That
    // read also moves the starting point to 4, which is why the next one gives 0.
    tree.write(counter, "4\n");
    EXPECT_EQ(source.getState(*token), 1u);
    EXPECT_EQ(source.getState(*token), 0u) << "no new events since the previous read";

    tree.write(counter, "0\n");
    EXPECT_EQ(source.getState(*token), 0u) << "a counter that went down is no event";
    // Unreadable text must also drop the remembered 0. Were it kept, the 1 written next would look
    // like a rise from 0 to 1; instead that 1 becomes the new starting point.
    tree.write(counter, "garbage\n");
    EXPECT_EQ(source.getState(*token), 0u);
    tree.write(counter, "1\n");
    EXPECT_EQ(source.getState(*token), 0u) << "an unreadable counter starts over";

    // A CPU brought online starts its counters: no event until they rise.
    const std::string added = "sys/devices/system/cpu/cpu8/thermal_throttle/core_throttle_count";
    // A counter seen for the first time has nothing to be compared with, so 17 gives no event. It
    // is remembered, and 18 is then a rise of one.
    tree.write(added, "17\n");
    EXPECT_EQ(source.getState(*token), 0u);
    tree.write(added, "18\n");
    EXPECT_EQ(source.getState(*token), 1u);
}

// The starting counts belong to a token, not to the source. If they were shared, the first token's
// read would use up the event and the second would miss it.
TEST(ThermalPressureNotifySource, EachTokenCountsFromItsOwnReads) {
    testing::TemporaryDirectory tree;
    copyFixture("intel-laptop", "cool", tree);
    ThermalPressureNotifySource source(tree.path());
    const auto first = source.registerCheck(thermalPressureNotificationKey);
    const auto second = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // The write comes after both registrations and before any getState. Both tokens still see the
    // rise, so the counts are taken when the token is registered and not at its first read.
    tree.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "9\n");
    EXPECT_EQ(source.getState(*first), 1u);
    EXPECT_EQ(source.getState(*second), 1u);

    // Cancelling ends one token and leaves the other with its own counts: the second has already
    // reported the rise to 9, so it now gives 0. A number that was not handed out behaves like a
    // cancelled token.
    source.cancel(*first);
    EXPECT_EQ(source.getState(*first), std::nullopt);
    EXPECT_EQ(source.getState(*second), 0u);
    EXPECT_EQ(source.getState(12345), std::nullopt);
}

// A token stays in use after its sources are gone, but its reads give no state. A 0 would claim
// that the machine is cool, which nobody can know any more.
TEST(ThermalPressureNotifySource, SourcesThatVanishGiveNoState) {
    testing::TemporaryDirectory tree;
    writeCoolingDevice(tree, 0, "Processor", "1\n", "3\n");
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token);
    std::filesystem::remove_all(tree.path() / "sys");
    EXPECT_EQ(source.getState(*token), std::nullopt);
}

TEST(ThermalPressureNotifySource, DevicesAndCountersThatComeBetweenReadsCount) {
    testing::TemporaryDirectory tree;
    // The fan is no source, so it is the counter below that makes the registration succeed.
    writeCoolingDevice(tree, 0, "Fan", "1\n", "1\n");
    const std::string counter = "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
    tree.write(counter, "5\n");
    tree.write("sys/devices/system/cpu/cpu1/online", "0\n"); // offline: no thermal_throttle folder
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token);
    EXPECT_EQ(source.getState(*token), 0u);
    EXPECT_TRUE(source.readSignals().passiveCoolingDevices.empty());

    // Device 1 did not exist at registration, so the devices have to be looked for again later.
    // Its 2 of 3 is past half and gives 2, then 3 of 3 gives 3, and once its folder is gone the
    // state falls back to the unchanged counters, which give 0.
    writeCoolingDevice(tree, 1, "Processor", "2\n", "3\n"); // a device registered since
    EXPECT_EQ(source.getState(*token), 2u);
    writeCoolingDevice(tree, 1, "Processor", "3\n", "3\n"); // its state, read each time
    EXPECT_EQ(source.getState(*token), 3u);
    std::filesystem::remove_all(tree.path() / "sys/class/thermal/cooling_device1");
    EXPECT_EQ(source.getState(*token), 0u);

    // cpu1 comes online with its counters: first seen, then counted.
    const std::string onlineCounter = "sys/devices/system/cpu/cpu1/thermal_throttle/package_throttle_count";
    tree.write(onlineCounter, "9\n");
    EXPECT_EQ(source.getState(*token), 0u);
    // Counts are stored under the CPU's folder and the file's name, so the same file name on two
    // CPUs makes two entries.
    EXPECT_EQ(source.readSignals().throttleCounts.count("cpu1/package_throttle_count"), 1u);
    tree.write(onlineCounter, "10\n");
    EXPECT_EQ(source.getState(*token), 1u);
    EXPECT_EQ(source.getState(*token), 0u);

    // A CPU added to the machine, with its counter.
    tree.write("sys/devices/system/cpu/cpu2/thermal_throttle/core_throttle_count", "1\n");
    // The three are the core counters of cpu0 and cpu2 and the package counter of cpu1.
    EXPECT_EQ(source.readSignals().throttleCounts.size(), 3u);
    // A source that has followed all these changes must see the same as one made just now over the
    // same tree. Anything it remembers from earlier reads may not show in the result.
    EXPECT_EQ(source.readSignals(), ThermalPressureNotifySource(tree.path()).readSignals());
}

// Ticks of one CPU after `seconds` at `busyPercent`, from a common start.
CPUTicks ticksAfter(std::uint64_t seconds, std::uint64_t busyPercent) {
    return {1000 + seconds * busyPercent, 5000 + seconds * 100};
}

// A low clock means throttling only if the cluster's busiest CPU was busy for at least 90 % of the
// time. The clock is then compared with the highest one, 3204000: the limits are 2883600 (90 %),
// 2242800 (70 %) and 1602000 (half). Falling below one raises the state by one, while a clock
// exactly on it stays on the milder side, so 1602000 gives 2 and 1500000 gives 3.
TEST(ThermalPressureNotifySource, ClockStateFromHowFarBelowTheTopABusyClusterRuns) {
    struct Case {
        const char* what;
        std::int64_t currentKHz;
        std::uint64_t busiestPercent;
        std::optional<std::uint64_t> state;
    };
    const Case cases[] = {
        {"idle cluster at its lowest clock", 600000, 5, 0},
        {"half busy, low clock by choice", 1000000, 50, 0},
        {"89 % busy is not busy enough", 1000000, 89, 0},
        {"busy at the top", 3204000, 100, 0},
        {"busy at the all-core clock", 2988000, 95, 0},
        {"just under 90 %", 2883000, 100, 1},
        {"at 70 %", 2242800, 100, 1},
        {"under 70 %", 2242000, 90, 2},
        {"at half", 1602000, 100, 2},
        {"under half", 1500000, 100, 3},
        {"above the highest clock is no throttling", 3300000, 100, 0},
    };
    for (const auto& testCase : cases) {
        // cpu4 is busiest; cpu5 idles, which changes nothing.
        const std::vector<HardwareClockPolicy> policies{{{4, 5}, testCase.currentKHz, 3204000}};
        const std::map<std::int64_t, CPUTicks> before{{4, ticksAfter(0, 0)}, {5, ticksAfter(0, 0)}};
        const std::map<std::int64_t, CPUTicks> after{{4, ticksAfter(1, testCase.busiestPercent)},
                                                     {5, ticksAfter(1, 2)}};
        EXPECT_EQ(ThermalPressureNotifySource::clockThrottleState(policies, before, after), testCase.state)
            << testCase.what;
    }

    // The worst cluster decides.
    const std::vector<HardwareClockPolicy> clusters{{{0}, 2064000, 2064000}, {{4}, 1956000, 3204000}};
    const std::map<std::int64_t, CPUTicks> before{{0, ticksAfter(0, 0)}, {4, ticksAfter(0, 0)}};
    const std::map<std::int64_t, CPUTicks> after{{0, ticksAfter(1, 100)}, {4, ticksAfter(1, 100)}};
    EXPECT_EQ(ThermalPressureNotifySource::clockThrottleState(clusters, before, after), 2u);

    // Nothing to tell: too short a time, counters that went back, a CPU seen only once.
    const std::map<std::int64_t, CPUTicks> soon{{0, {1005, 5005}}, {4, {1005, 5005}}};
    EXPECT_EQ(ThermalPressureNotifySource::clockThrottleState(clusters, before, soon), std::nullopt);
    EXPECT_EQ(ThermalPressureNotifySource::clockThrottleState(clusters, after, before), std::nullopt);
    EXPECT_EQ(ThermalPressureNotifySource::clockThrottleState(clusters, {}, after), std::nullopt);
}

// Busy time is the total without the idle and I/O wait columns. For cpu0 the total is 430, and
// taking off 400 and 2 leaves 28; cpu1 has just four columns, which is enough, and gives 15 of
// 515. The summary line, the line without numbers and names that merely begin with cpu are
// skipped.
TEST(ThermalPressureNotifySource, ParsesThePerCPULinesOfProcStat) {
    const auto ticks = ThermalPressureNotifySource::parseCPUTicks("cpu  30 0 10 900 5 1 1 0 0 0\n"
                                                                  "cpu0 20 1 5 400 2 1 1 0 0 0\n"
                                                                  "cpu1 10 0 5 500\n"
                                                                  "cpu2 broken\n"
                                                                  "cpufreq 1 2 3 4\n"
                                                                  "intr 1 2 3\n");
    EXPECT_EQ(ticks, (std::map<std::int64_t, CPUTicks>{{0, {28, 430}}, {1, {15, 515}}}));
}

// Only the low four bits count. 0x8 gives 1 and 0x4 gives 2, but 0x4 together with 0x1 is put down
// to the supply unless 0x8 is set too: 0x5 gives 0 and 0xd gives 2.
TEST(ThermalPressureNotifySource, FirmwareFlagsOfTheRaspberryPi) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0x0, 0}, {0x50000, 0}, // since boot only
        {0x1, 0},               // under-voltage is no heat
        {0x2, 0},               // a cap alone: the supply's doing
        {0x5, 0},               // throttled for the supply, not for heat
        {0x8, 1}, {0xa, 1},     {0x80008, 1}, {0x4, 2}, {0xc, 2}, {0xd, 2}, {0xe000e, 2},
    };
    for (const auto& [flags, state] : cases) {
        EXPECT_EQ(ThermalPressureNotifySource::firmwareThrottleState(flags), state) << std::hex << flags;
        // The same flags go through rawState with no other signal set, so the firmware's state has
        // to reach the final result unchanged.
        ThermalPressureSignals signals;
        signals.firmwareThrottleFlags = flags;
        EXPECT_EQ(ThermalPressureNotifySource::rawState(signals, false), state) << std::hex << flags;
    }
}

// The reader keeps each CPU's ticks from one read to the next; a fixture
// tree rewritten between reads stands for the time in between.
TEST(ThermalPressureNotifySource, ClockOfABusyClusterBetweenReads) {
    testing::TemporaryDirectory tree;
    const std::string policy = "sys/devices/system/cpu/cpufreq/policy4/";
    tree.write(policy + "scaling_driver", "apple-cpufreq\n");
    tree.write(policy + "affected_cpus", "4 5\n");
    tree.write(policy + "cpuinfo_max_freq", "3204000\n");
    tree.write(policy + "scaling_cur_freq", "600000\n");
    // One more second of CPU time at `busyPercent` on each CPU.
    CPUTicks ticks = ticksAfter(0, 0);
    // Each call adds 100 ticks to both CPUs and rewrites the file, so two reads with a call
    // between them are one second apart. The four columns are user, nice, system and idle; with
    // the middle two at 0, the idle column is simply the total less the busy ticks.
    auto stat = [&](std::uint64_t busyPercent) {
        ticks.busy += busyPercent;
        ticks.total += 100;
        const std::string line = std::to_string(ticks.busy) + " 0 0 " + std::to_string(ticks.total - ticks.busy);
        tree.write("proc/stat", "cpu  0 0 0 0\ncpu4 " + line + "\ncpu5 " + line + "\n");
    };
    // The ticks must be in place before the registration, so that the later reads have something
    // to be compared with.
    stat(0);
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token) << "a clock read back from the hardware is a source";

    stat(3);
    EXPECT_EQ(source.getState(*token), 0u) << "idle at a low clock";
    stat(100);
    EXPECT_EQ(source.getState(*token), 3u) << "busy at 600 of 3204 MHz";
    // No ticks were added since the last read, so nothing can be worked out. Giving 0 here would
    // make the state drop whenever a caller asks twice in a row.
    EXPECT_EQ(source.getState(*token), 3u) << "too soon to tell: the last state stands";
    tree.write(policy + "scaling_cur_freq", "1956000\n");
    stat(100);
    EXPECT_EQ(source.getState(*token), 2u);
    tree.write(policy + "scaling_cur_freq", "3204000\n");
    stat(100);
    EXPECT_EQ(source.getState(*token), 0u);
    tree.write(policy + "scaling_cur_freq", "1956000\n");
    stat(40);
    EXPECT_EQ(source.getState(*token), 0u) << "a low clock on a lightly used cluster is no pressure";

    // Counters that started again (a CPU brought back online) give a new
    // start, not a state stuck at its last value.
    stat(100);
    EXPECT_EQ(source.getState(*token), 2u);
    // The total falls from 5700 to 5100 with the next call. That read can compare nothing and
    // gives 0 instead of keeping the 2, and the one after it measures 100 new ticks from the new
    // start.
    ticks = ticksAfter(0, 0);
    stat(100);
    EXPECT_EQ(source.getState(*token), 0u);
    stat(100);
    EXPECT_EQ(source.getState(*token), 2u);

    // Where a passive cooling device reports, the clock says nothing.
    stat(100);
    // The cluster was fully busy at 61 % of its highest clock, which alone would give 2. The
    // device at 0 of 11 takes precedence, so the state is 0.
    writeCoolingDevice(tree, 0, "cpufreq-cpu4", "0\n", "11\n");
    EXPECT_EQ(source.getState(*token), 0u);

    // A driver that reports the clock it asked for is no source.
    testing::TemporaryDirectory requested;
    requested.write(policy + "scaling_driver", "cpufreq-dt\n");
    requested.write(policy + "affected_cpus", "4 5\n");
    requested.write(policy + "cpuinfo_max_freq", "3204000\n");
    requested.write(policy + "scaling_cur_freq", "600000\n");
    EXPECT_EQ(ThermalPressureNotifySource(requested.path()).registerCheck(thermalPressureNotificationKey),
              std::nullopt);
}

TEST(ThermalPressureNotifySource, FirmwareFlagsBetweenReads) {
    testing::TemporaryDirectory tree;
    const std::string flags = "sys/devices/platform/soc/soc:firmware/get_throttled";
    tree.write(flags, "0\n");
    ThermalPressureNotifySource source(tree.path());
    const auto token = source.registerCheck(thermalPressureNotificationKey);
    ASSERT_TRUE(token) << "the firmware's flags alone are a source";
    EXPECT_EQ(source.getState(*token), 0u);
    // The value is accepted with or without the 0x prefix. The high digit tells of the time since
    // boot and adds nothing; the low 8 gives 1.
    tree.write(flags, "80008\n");
    EXPECT_EQ(source.getState(*token), 1u);
    tree.write(flags, "0xe000e\n");
    EXPECT_EQ(source.getState(*token), 2u);
    tree.write(flags, "50005\n");
    EXPECT_EQ(source.getState(*token), 0u);
    // The flags are the one source in this tree, so losing them leaves no state, not a 0.
    tree.write(flags, "garbage\n");
    EXPECT_EQ(source.getState(*token), std::nullopt) << "nothing left to tell";
}

// Each fixture is read once, so these states come from what a single read can show, not from
// counters that rise. The two throttling machines differ because this scale grades how far a
// device is into its range.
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
