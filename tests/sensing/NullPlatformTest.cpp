/*
 * Wires the sensing classes to null platform sources and checks that they report absence instead
 * of a made-up value. Thermal state, displays and power come back as unavailable, process readings
 * come back empty, and temperature and machine load come back as nullopt. Control runs from each
 * test through a provider or engine into a null object and back, with no state shared between the
 * tests. The first test leaves the sources to default arguments, while the other two pass the null
 * objects in.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/null/NullApplicationDirectory.h"
#include "platform/null/NullDisplayList.h"
#include "platform/null/NullHostCPUStatistics.h"
#include "platform/null/NullLowPowerMode.h"
#include "platform/null/NullNotifyStateSource.h"
#include "platform/null/NullPowerSourceRegistry.h"
#include "platform/null/NullProcessTable.h"
#include "platform/null/NullProcessThermalStateSource.h"
#include "platform/null/NullTemperatureEventSystem.h"
#include "sensing/DarwinSystemCPUTimeProvider.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/GlobalCPUUsageMonitor.h"
#include "sensing/ProcessOffenderEngine.h"
#include "sensing/SystemContextEngine.h"
#include "sensing/SystemDisplayContextProvider.h"
#include "sensing/SystemPowerContextProvider.h"
#include "sensing/SystemProcessCPUProvider.h"
#include "sensing/ThermalEngine.h"
#include "support/RecordingSystemLog.h"

namespace torrivane {
namespace {

// A fixed moment, handed in as an argument, keeps the results independent of the wall clock.
const Date now = dateFromSecondsSince1970(1'750'000'000);

// Nothing installs the machine's sources in this program, so the default
// constructors run on the null platform, as on a machine with no source at all.
TEST(NullPlatform, DefaultThermalSourcesGiveAnUnavailableReading) {
    ThermalEngine engine(std::make_shared<ExperimentalSensorTemperatureProvider>());
    const ThermalScore score = engine.sample({true, ThermalTemperatureThresholds::defaultValue});
    EXPECT_EQ(score.systemState(), SystemThermalState::unavailable);
    EXPECT_EQ(score.pressureLevel(), ThermalPressureLevel::unavailable);
    // An absent temperature is nullopt and not zero, so a caller can tell it from a real reading
    // of 0 degrees.
    EXPECT_EQ(score.temperatureCelsius(), std::nullopt);
    EXPECT_TRUE(ExperimentalSensorTemperatureProvider().readTemperatures().empty());
}

TEST(NullPlatform, PressureReaderOverANullSourceReadsAndLogsNothing) {
    NullNotifyStateSource source;
    testing::RecordingSystemLog log;
    // Locals are destroyed in reverse order, so the source and the log, declared first, outlive
    // the reader built over them.
    DarwinThermalPressureReader reader(source, log);
    EXPECT_EQ(reader.readPressureLevel(), std::nullopt);
    // Having no source is not reported as a failure: the read above must leave the log empty.
    EXPECT_TRUE(log.lines().empty());

    const NullProcessThermalStateSource state;
    const SystemThermalStateProvider provider(state, reader);
    EXPECT_EQ(provider.currentReading().systemState, SystemThermalState::unavailable);
    EXPECT_EQ(provider.currentReading().pressureLevel, ThermalPressureLevel::unavailable);
}

TEST(NullPlatform, ContextConsumersAndMachineLoadAreUnavailable) {
    SystemContextEngine context(std::make_shared<SystemDisplayContextProvider>(std::make_shared<NullDisplayList>()),
                                std::make_shared<SystemPowerContextProvider>(
                                    std::make_shared<NullPowerSourceRegistry>(), std::make_shared<NullLowPowerMode>()),
                                SustainedThermalPressureConfiguration::defaultValue.minimumLevel(),
                                SustainedThermalPressureConfiguration::defaultValue.minimumDuration());
    const SystemContextSnapshot snapshot = context.snapshot(std::nullopt, now);
    EXPECT_EQ(snapshot.displays, DisplayContextSnapshot::unavailable);
    EXPECT_EQ(snapshot.power, PowerContextSnapshot::unavailable);

    SystemProcessCPUProvider processes(std::make_shared<NullProcessTable>(),
                                       std::make_shared<NullApplicationDirectory>());
    EXPECT_TRUE(processes.readings(now).empty());

    GlobalCPUUsageMonitor load(
        std::make_shared<DarwinSystemCPUTimeProvider>(std::make_shared<NullHostCPUStatistics>()));
    EXPECT_EQ(load.sample(now), std::nullopt);
    // The later call matters. A monitor that needs two counts to form a rate would return nullopt
    // at first with a working source too, so the second sample shows that the source gives
    // nothing.
    EXPECT_EQ(load.sample(now + std::chrono::duration<double>(2)), std::nullopt);
}

} // namespace
} // namespace torrivane
