#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/DrmDisplayList.h"
#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/LinuxSystemControl.h"
#include "platform/linux/PlatformProfileLowPowerMode.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "platform/linux/ThermalPressureNotifySource.h"
#include "platform/linux/ThermalZoneThermalStateSource.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/MacHardwareProfile.h"
#include "sensing/SystemContextEngine.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"
#include "sensing/ThermalEngine.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// What the engines report on one machine, as its user would read it.
struct MachineReport {
    ThermalLevel level = ThermalLevel::normal;
    ThermalPressureLevel pressure = ThermalPressureLevel::unavailable;
    std::optional<double> celsius;
    PowerSourceKind power = PowerSourceKind::unknown;
    std::optional<int> batteryPercent;
    std::optional<bool> charging;
    bool clamshell = false;
    std::string model;
    bool appleSilicon = false;
    bool supported = false;
    std::string chip;

    bool operator==(const MachineReport&) const = default;
};

void PrintTo(const MachineReport& report, std::ostream* stream) {
    *stream << "{level " << toRawValue(report.level) << ", pressure " << toRawValue(report.pressure) << ", "
            << (report.celsius ? std::to_string(*report.celsius) : std::string("--")) << " C, power "
            << toRawValue(report.power) << " "
            << (report.batteryPercent ? std::to_string(*report.batteryPercent) + "%" : std::string("no battery"))
            << (report.charging == true ? " charging" : "") << (report.clamshell ? ", clamshell" : "") << ", \""
            << report.model << "\"" << (report.appleSilicon ? " Apple silicon" : "")
            << (report.supported ? " supported" : "") << " " << report.chip << "}";
}

// The machine's sources read through the Linux layers, as start-up builds
// them, with sensors on. Where the fixture holds a later /proc/stat
// ("proc/stat.after", one second on), it replaces the first between the
// registration of the pressure reader and the sample.
MachineReport report(const std::string& fixture, std::string_view buildArchitecture) {
    testing::TemporaryDirectory tree;
    std::filesystem::copy(std::filesystem::path(TORRIVANE_FIXTURES_DIR) / fixture, tree.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const auto root = tree.path();

    const ThermalZoneThermalStateSource state(root);
    ThermalPressureNotifySource notify(root);
    testing::RecordingSystemLog log;
    DarwinThermalPressureReader reader(notify, log);
    if (std::filesystem::exists(root / "proc/stat.after")) {
        std::filesystem::rename(root / "proc/stat.after", root / "proc/stat");
    }
    const HwmonTemperatureEventSystem services(root);
    ThermalEngine thermal(std::make_shared<ExperimentalSensorTemperatureProvider>(services),
                          SystemThermalStateProvider(state, reader));
    const ThermalScore score =
        thermal.sample(ThermalEngineConfiguration{true, ThermalTemperatureThresholds::defaultValue});

    SystemContextEngine context(
        std::make_shared<SystemDisplayContextProvider>(std::make_shared<DrmDisplayList>(root)),
        std::make_shared<SystemPowerContextProvider>(std::make_shared<SysfsPowerSourceRegistry>(root),
                                                     std::make_shared<PlatformProfileLowPowerMode>(root)),
        ThermalLevel::serious, 120);
    const auto snapshot = context.snapshot(score, Date{});

    const auto profile = readMacHardwareProfile(LinuxSystemControl(root, buildArchitecture));
    return {score.level(),
            score.pressureLevel(),
            score.temperatureCelsius(),
            snapshot.power.source(),
            snapshot.power.batteryLevelPercent(),
            snapshot.power.isCharging(),
            snapshot.displays.isClamshellLikely(),
            profile.modelIdentifier,
            profile.isAppleSilicon(),
            profile.isSupportedMacBookAir(),
            profile.chipName()};
}

// Machines without thermal zones or throttle counters, and a desktop whose
// board sensors mislead, read as their users would expect.
TEST(MachineFixtures, EachMachineReadsAsItsUserExpects) {
    using enum ThermalLevel;
    using Pressure = ThermalPressureLevel;
    using enum PowerSourceKind;
    constexpr auto none = std::nullopt;
    struct Case {
        std::string fixture;
        std::string_view build;
        MachineReport expected;
    };
    const Case cases[] = {
        // Idle clusters run slowly by choice: no pressure. The SMC has no
        // die sensor on the Air; its board sensors stand for nothing.
        {"macbook-air-m1/cool-on-battery",
         "arm64",
         {normal, Pressure::nominal, none, batteryPower, 76, false, false, "MacBookAir10,1", true, true, "M1"}},
        // Every core busy, the performance cluster held at 1956 of 3204 MHz.
        {"macbook-air-m1/throttled-on-ac",
         "arm64",
         {serious, Pressure::heavy, none, acPower, 64, true, false, "MacBookAir10,1", true, true, "M1"}},
        // 2988 of 3504 MHz with the lid closed on an external display.
        {"macbook-air-m2/clamshell-charging",
         "arm64",
         {fair, Pressure::moderate, none, acPower, 41, true, true, "Mac14,2", true, true, "M2"}},
        // An arm64 board that is no Apple silicon; mains power without a
        // battery says nothing the power context can show. Without a built-in
        // panel one display reads as clamshell, as the display rules have it.
        {"raspberry-pi-4/idle",
         "arm64",
         {normal, Pressure::nominal, 44.79, unknown, none, none, true, "Raspberry Pi 4 Model B Rev 1.4", false, false,
          "Unknown"}},
        {"raspberry-pi-4/firmware-throttled-fan",
         "arm64",
         {serious, Pressure::heavy, 85.764, unknown, none, none, true, "Raspberry Pi 4 Model B Rev 1.4", false, false,
          "Unknown"}},
        // The SoC zones have no hwmon twin; the drive does not count.
        {"rk3588-board/load-nvme",
         "arm64",
         {fair, Pressure::moderate, 86.1, acPower, none, none, true, "Radxa ROCK 5B", false, false, "Unknown"}},
        // k10temp speaks for the chip, not the Super I/O's 127 degrees; the
        // board's placeholder is no model.
        {"amd-desktop/super-io-nonsense",
         "x86_64",
         {normal, Pressure::unavailable, 46.25, unknown, none, none, true, "unknown", false, false, "Unknown"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.fixture);
        EXPECT_EQ(report(testCase.fixture, testCase.build), testCase.expected);
    }
}

} // namespace
} // namespace torrivane
