/*
 * Checks how temperatures and trip points in a thermal zone tree become a thermal state from 0 to
 * 3, or -1 when no zone can be judged, and how the zones themselves are read. The helpers write
 * zones into a temporary tree, and the state tests build a source over it and ask once. The reader
 * tests keep one reader across changes to the tree and compare each read with readThermalZones,
 * which starts afresh, so that nothing outdated is returned.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/linux/ThermalZoneThermalStateSource.h"
#include "platform/linux/ThermalZones.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Both members are the raw text for the files, so a case can hold a word where a number belongs.
struct Trip {
    std::string type;
    std::string temperature;
};

// Temperatures are in thousandths of a degree and are written exactly as given, with or without a
// newline, or empty. Nothing is removed: writing a zone again with fewer trips leaves the files of
// the higher trip numbers in place.
void writeZone(const testing::TemporaryDirectory& tree, int number, const std::string& type,
               const std::string& temperature, const std::vector<Trip>& trips) {
    const std::string folder = "sys/class/thermal/thermal_zone" + std::to_string(number) + "/";
    tree.write(folder + "type", type + "\n");
    tree.write(folder + "temp", temperature);
    for (std::size_t index = 0; index < trips.size(); ++index) {
        const std::string trip = folder + "trip_point_" + std::to_string(index);
        tree.write(trip + "_type", trips[index].type + "\n");
        tree.write(trip + "_temp", trips[index].temperature);
        tree.write(trip + "_hyst", "0\n");
    }
}

// The tree holds this one zone, so the result is the zone's own state with no other to outweigh
// it.
std::int64_t stateOf(const std::string& temperature, const std::vector<Trip>& trips) {
    testing::TemporaryDirectory tree;
    writeZone(tree, 0, "acpitz", temperature, trips);
    return ThermalZoneThermalStateSource(tree.path()).thermalState();
}

// The state is 1 from 10 degrees below the lowest passive trip, 2 from a passive or hot trip and 3
// from a critical one, each limit included. With passive trips at 90 and 85 degrees, state 1
// therefore begins at 75. A zone with no usable trip or reading gives -1, while one with a usable
// active trip is known and gives 0.
TEST(ThermalZoneThermalStateSource, ZoneAgainstItsTrips) {
    const std::vector<Trip> full{{"critical", "100000\n"}, {"hot", "95000\n"}, {"passive", "90000\n"}};
    struct Case {
        std::string temperature;
        std::vector<Trip> trips;
        std::int64_t state;
    };
    const Case cases[] = {
        {"79999\n", full, 0},
        {"80000\n", full, 1}, // exactly 10 degrees below the passive trip
        {"89999\n", full, 1},
        {"90000\n", full, 2},
        {"95000\n", full, 2},
        {"100000\n", full, 3},
        {"75000\n", {{"passive", "90000"}, {"passive", "85000"}}, 1}, // the lowest passive trip counts
        {"95000\n", {{"critical", "100000"}}, 0},                     // no passive trip: never fair
        {"97000\n", {{"hot", "96000"}}, 2},
        {"60000\n", {{"active", "50000"}}, 0}, // a running fan is no heat trouble
        {"-5000\n", full, 0},
        {"99000\n", {{"passive", "0"}, {"passive", "0"}}, -1},        // x86_pkg_temp's unset trips
        {"99000\n", {{"passive", "-274000"}}, -1},                    // iwlwifi's invalid trips
        {"99000\n", {{"critical", "255000"}}, -1},                    // absurd trip
        {"99000\n", {{"weird", "90000"}, {"passive", "ninety"}}, -1}, // unknown type, non-numeric trip
        {"", full, -1},
        {"hot\n", full, -1},
        {"255000\n", full, -1}, // absurd reading
        {"-274000\n", full, -1},
        {"50000\n", {}, -1},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(stateOf(testCase.temperature, testCase.trips), testCase.state) << testCase.temperature;
    }
}

TEST(ThermalZoneThermalStateSource, TheWorstZoneDecides) {
    testing::TemporaryDirectory tree;
    // The hottest zone is far from its own critical trip; a cooler one is
    // past its passive trip.
    writeZone(tree, 0, "acpitz", "99000", {{"critical", "128000"}});
    writeZone(tree, 1, "TCPU", "91000", {{"passive", "90000"}, {"critical", "100000"}});
    // This is the highest reading of the three, but its trip at 0 is unset, so there is nothing to
    // measure it against. The zone must be left out, and zone 1, one degree past its passive trip,
    // decides.
    writeZone(tree, 2, "x86_pkg_temp", "105000", {{"passive", "0"}});
    EXPECT_EQ(ThermalZoneThermalStateSource(tree.path()).thermalState(), 2);
}

// The tree has no sys folder at all, so a missing folder has to be taken like an empty one and not
// as an error.
TEST(ThermalZoneThermalStateSource, NoZonesIsUnknown) {
    testing::TemporaryDirectory tree;
    EXPECT_EQ(ThermalZoneThermalStateSource(tree.path()).thermalState(),
              ThermalZoneThermalStateSource::unknownThermalState);
}

// A critical machine gives 3 here, the top of this scale. The last two machines offer no zone that
// can be judged, so even their cool state is unknown and not 0.
TEST(ThermalZoneThermalStateSource, FixtureMachinesAndStates) {
    const std::tuple<std::string, std::string, std::int64_t> cases[] = {
        {"intel-laptop", "cool", 0},          {"intel-laptop", "throttling", 2},
        {"intel-laptop", "critical", 3},      {"amd-laptop", "cool", 0},
        {"amd-laptop", "throttling", 2},      {"amd-laptop", "critical", 3},
        {"apple-silicon-laptop", "cool", -1}, {"virtual-machine", "cool", -1},
    };
    for (const auto& [machine, state, expected] : cases) {
        const auto root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / machine / state;
        EXPECT_EQ(ThermalZoneThermalStateSource(root).thermalState(), expected) << machine << "/" << state;
    }
}

TEST(ThermalZones, ReadsUsableValuesOnly) {
    const auto root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "intel-laptop" / "cool";
    const auto zones = readThermalZones(FileSystemRoot(root));
    // The checks below go by position, so the test stops here if the number of zones is wrong.
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_EQ(zones[2], (ThermalZone{"thermal_zone2",
                                     "TCPU",
                                     52000,
                                     {{ThermalTripType::critical, 100000},
                                      {ThermalTripType::hot, 97000},
                                      {ThermalTripType::passive, 90000}}}));
    // Bad trips are dropped one by one, but the zone stays in the list with its trips empty.
    // Dropping the zone too would shift the positions of those after it.
    EXPECT_TRUE(zones[3].trips.empty()) << "iwlwifi_1's trips are all invalid";
    EXPECT_TRUE(zones[4].trips.empty()) << "x86_pkg_temp's trips are unset";
    EXPECT_EQ(zones[1].type, "INT3400 Thermal");
}

// A zone registered again under its name: the new folder is made beside the
// old one and moved in its place, as the kernel gives it a new node.
void replaceZone(const testing::TemporaryDirectory& tree, int number, const std::string& type,
                 const std::string& temperature, const std::vector<Trip>& trips) {
    const auto folder = tree.path() / "sys/class/thermal" / ("thermal_zone" + std::to_string(number));
    writeZone(tree, 99, type, temperature, trips);
    std::filesystem::remove_all(folder);
    std::filesystem::rename(tree.path() / "sys/class/thermal/thermal_zone99", folder);
}

// The reader may keep things from one read to the next, but this must not show in what it returns.
// Every case starts from the same two zones and makes one kind of change that could leave
// something outdated behind.
TEST(ThermalZoneReader, EachReadSeesWhatChangedSinceThePreviousOne) {
    const std::vector<Trip> passive{{"passive", "90000\n"}};
    struct Case {
        const char* what;
        std::function<void(const testing::TemporaryDirectory&)> change;
    };
    const Case cases[] = {
        {"nothing", [](const auto&) {}},
        {"the temperatures", [](const auto& tree) { tree.write("sys/class/thermal/thermal_zone0/temp", "91000\n"); }},
        {"a trip temperature written",
         [](const auto& tree) { tree.write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "40000\n"); }},
        {"a zone added",
         [&](const auto& tree) {
             writeZone(tree, 2, "x86_pkg_temp", "60000\n", {{"critical", "100000\n"}});
         }},
        {"a zone removed",
         [](const auto& tree) { std::filesystem::remove_all(tree.path() / "sys/class/thermal/thermal_zone1"); }},
        {"a zone registered again with other trips",
         [&](const auto& tree) {
             replaceZone(tree, 0, "TCPU", "50000\n", {{"critical", "105000\n"}});
         }},
        {"a temperature that reads nothing for now",
         [](const auto& tree) { tree.write("sys/class/thermal/thermal_zone1/temp", ""); }},
        {"a trip that no longer reads",
         [](const auto& tree) {
             std::filesystem::remove(tree.path() / "sys/class/thermal/thermal_zone1/trip_point_0_temp");
         }},
    };
    for (const auto& testCase : cases) {
        testing::TemporaryDirectory tree;
        writeZone(tree, 0, "acpitz", "45000\n", passive);
        writeZone(tree, 1, "TSKN", "30000\n", {{"hot", "80000\n"}, {"active", "50000\n"}});
        ThermalZoneReader reader{FileSystemRoot(tree.path())};
        // This first read is part of the setup: it gives the reader something to remember. Without
        // it, the read after the change would be a first read and would prove nothing.
        ASSERT_EQ(reader.read(), readThermalZones(FileSystemRoot(tree.path()))) << testCase.what;
        testCase.change(tree);
        // Twice: the read after the change, and the one after that from what it kept.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(reader.read(), readThermalZones(FileSystemRoot(tree.path())))
                << testCase.what << ", read " << read;
        }
        // A trip come back with the zone's files is read again.
        writeZone(tree, 1, "TSKN", "30000\n", {{"hot", "80000\n"}, {"active", "50000\n"}});
        EXPECT_EQ(reader.read(), readThermalZones(FileSystemRoot(tree.path()))) << testCase.what << ", restored";
    }
}

// The selection applies to one call and not to the reader. The first read asks for critical trips
// and leaves out the passive one at 90 degrees; the plain read after it must return both, so the
// shortened list may not be kept as the zone's full set.
TEST(ThermalZoneReader, CriticalSelectionKeepsOnlyCriticalTrips) {
    testing::TemporaryDirectory tree;
    writeZone(tree, 0, "acpitz", "45000\n", {{"critical", "100000\n"}, {"passive", "90000\n"}});
    ThermalZoneReader reader{FileSystemRoot(tree.path())};
    const auto zones = reader.read(ThermalTripSelection::critical);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].trips, (std::vector<ThermalTripPoint>{{ThermalTripType::critical, 100000}}));
    EXPECT_EQ(reader.read(), readThermalZones(FileSystemRoot(tree.path()))) << "the same reader, every trip";
}

} // namespace
} // namespace torrivane
