/*
 * Runs the coordinator against the Linux readers instead of the harness's fakes, with a fixture
 * laptop's sysfs tree and a writable copy of a fixture process table. The test swaps its own
 * engines into the harness before start(), then moves two clocks in step: tick() rewrites the CPU
 * counters on disk and advance() moves virtual time. Signals from the coordinator are collected in
 * local flags during the run, and the log and the history file are examined at the end. The
 * engines have to be in place before start(), because that is when they are handed to the
 * coordinator.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppStateHarness.h"
#include "platform/linux/DrmDisplayList.h"
#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "platform/linux/ThermalPressureNotifySource.h"
#include "platform/linux/ThermalZoneThermalStateSource.h"
#include "sensing/DarwinSystemCPUTimeProvider.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"
#include "sensing/SystemProcessCPUProvider.h"
#include "support/PlistlibReader.h"

namespace torrivane {
namespace {

const std::filesystem::path fixtures(TORRIVANE_FIXTURES_DIR);

// The fixture process table, copied so that one process can keep using CPU.
class BusyProcessTable {
public:
    // Symbolic links are copied as links, so they keep their own targets instead of turning into
    // copies of the files they point to.
    BusyProcessTable() {
        std::filesystem::copy(fixtures / "process-table", folder.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }

    // Another second: the monitor daemon runs for 0.9 s of it.
    void tick() {
        // The counter is cumulative because CPU usage comes from the difference between two
        // readings. The first tick writes 1 + 90 = 91 for the process and the second writes 181.
        // That is 90 ticks more, or 0.9 s at the 100 ticks per second given to ProcfsProcessTable
        // below.
        ++seconds;
        folder.write("proc/1001/stat", "1001 (thermal-monitor) S 1 1001 1001 0 -1 4194560 10 0 0 0 " +
                                           std::to_string(1 + 90 * seconds) +
                                           " 1 0 0 20 0 1 0 500 1000000 100 18446744073709551615 0 0 0 0 0 0 0 0 0 "
                                           "0 0 0 17 0 0 0 0 0 0\n");
        // The machine totals must move together with the process. One tick adds 90 to the first
        // column and 10 to the fourth, so 100 ticks pass per second and 90 of them are busy. The
        // other columns stay constant and cancel out in a difference.
        folder.write("proc/stat", "cpu  " + std::to_string(5000 + 90 * seconds) + " 200 1500 " +
                                      std::to_string(90000 + 10 * seconds) + " 400 100 50 0 0 0\n");
    }

    const std::filesystem::path& root() const { return folder.path(); }

private:
    testing::TemporaryDirectory folder;
    int seconds = 0;
};

// The coordinator over the real Linux readers: a throttling laptop's /sys and
// the fixture /proc, in virtual time.
TEST(AppStateFixture, ThrottlingLaptopPublishesLevelsConsumersInsightsAndAReadableHistory) {
    const std::filesystem::path sys = fixtures / "intel-laptop" / "throttling";
    BusyProcessTable processes;
    // Rewrites both stat files before the first sample, so that sample already belongs to the same
    // series of counters as the later ones.
    processes.tick();

    testing::AppStateHarness harness;
    testing::RecordingSystemLog readerLog;
    ThermalPressureNotifySource pressureSource(sys);
    ThermalZoneThermalStateSource stateSource(sys);
    DarwinThermalPressureReader reader(pressureSource, readerLog);
    HwmonTemperatureEventSystem hwmon(sys);
    // Each assignment below replaces an engine that the harness built over its fakes. After
    // start() such a replacement would no longer reach the coordinator.
    harness.thermalEngine =
        std::make_shared<ThermalEngine>(std::make_shared<ExperimentalSensorTemperatureProvider>(hwmon),
                                        SystemThermalStateProvider(stateSource, reader));
    harness.contextEngine = std::make_shared<SystemContextEngine>(
        std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>(sys)),
        std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(sys),
                                                     std::make_shared<PlatformProfileLowPowerMode>(sys)),
        ThermalLevel::serious, 120);
    harness.offenderEngine = std::make_shared<ProcessOffenderEngine>(std::make_shared<SystemProcessCPUProvider>(
        std::make_shared<ProcfsProcessTable>(processes.root(), 100),
        std::make_shared<LinuxApplicationDirectory>(processes.root(),
                                                    std::vector<std::string>{"/home/user/.local/share", "/usr/share",
                                                                             "/var/lib/flatpak/exports/share",
                                                                             "/var/lib/snapd/desktop"},
                                                    std::vector<std::string>{"/usr/local/bin", "/usr/bin"})));
    // Reads the same root as the process table, so the machine and process figures both come from
    // the files that tick() writes.
    harness.cpuMonitor = std::make_shared<GlobalCPUUsageMonitor>(
        std::make_shared<DarwinSystemCPUTimeProvider>(std::make_shared<ProcStatHostCPUStatistics>(processes.root())));

    // Without accepted terms the coordinator does not begin monitoring on its own, and none of the
    // signals awaited below would come from a cycle.
    harness.acceptTermsInStore();
    AppState& state = harness.start();
    std::set<ThermalLevel> levels;
    bool sawConsumers = false;
    bool sawInsight = false;
    // The handlers are connected before runDue() runs the first cycle, so its results are recorded
    // too.
    QObject::connect(&state, &AppModel::thermalSnapshotChanged,
                     [&](const ThermalSnapshot& snapshot) { levels.insert(snapshot.level); });
    QObject::connect(&state, &AppModel::processOffenderSnapshotChanged, [&](const ProcessOffenderSnapshot& snapshot) {
        // The flag latches: one ready snapshot with offenders is enough, and a later empty one
        // does not clear it. The first sample alone cannot give a rate, as there is no earlier
        // reading to subtract.
        sawConsumers =
            sawConsumers || (snapshot.state == ProcessOffenderSnapshotState::ready && !snapshot.offenders.empty());
    });
    QObject::connect(&state, &AppModel::recommendationSnapshotChanged,
                     [&](const BraskoRecommendationSnapshot& snapshot) {
                         sawInsight = sawInsight || snapshot.primaryInsight.has_value();
                     });

    harness.runDue();
    // The files change before time moves, so cycles that run within a second see that second's
    // counters. After the loop tick() has run 13 times, leaving 1 + 90 * 13 = 1171 in the process
    // file.
    for (int second = 0; second < 12; ++second) {
        processes.tick();
        harness.advance(1);
    }

    EXPECT_TRUE(levels.contains(ThermalLevel::serious) || levels.contains(ThermalLevel::critical));
    EXPECT_TRUE(sawConsumers);
    EXPECT_TRUE(sawInsight);
    EXPECT_GE(state.monitoringSnapshot().samples.size(), 3u);
    // The file is read back from disk through plistlib, Python's property list module, so the
    // check covers what was written and not the history held in memory.
    const std::string history = testing::readWithPlistlib(harness.historyFile);
    EXPECT_THAT(history, ::testing::HasSubstr("samples=list:"));
    EXPECT_THAT(history, ::testing::HasSubstr("todaySummary=dict:"));
    EXPECT_GE(harness.countEvents("Thermal level changed"), 1);
}

} // namespace
} // namespace torrivane
