/*
 * Checks how a raw process state and a raw pressure value become one ThermalReading. The provider
 * cases build the chain from the bottom up, a scripted source and a log, then
 * DarwinThermalPressureReader, then the provider over both, and assert on what currentReading
 * returns. The two inputs fail separately: losing the pressure leaves the process state intact.
 */
#include <gtest/gtest.h>

#include "ThermalSubstitutes.h"
#include "sensing/SystemThermalStateProvider.h"

namespace torrivane {
namespace {

using testing::FixedProcessThermalState;
using testing::RecordingSystemLog;
using testing::ScriptedNotifyStateSource;

// Raw values match exactly and are not clamped: 4, one past critical, gives unavailable and not
// critical, and negatives do not fall back to nominal.
TEST(SystemThermalStateProvider, ProcessStatesMapToSystemStates) {
    const std::pair<std::int64_t, SystemThermalState> cases[] = {
        {0, SystemThermalState::nominal},
        {1, SystemThermalState::fair},
        {2, SystemThermalState::serious},
        {3, SystemThermalState::critical},
        {4, SystemThermalState::unavailable},
        {-1, SystemThermalState::unavailable},
        {INT64_MIN, SystemThermalState::unavailable},
    };
    for (const auto& [raw, state] : cases) {
        EXPECT_EQ(systemThermalState(raw), state) << raw;
    }
}

TEST(SystemThermalStateProvider, CriticalStateWithoutPressureRegistration) {
    ScriptedNotifyStateSource notify(std::nullopt);
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(notify, log);
    const FixedProcessThermalState state(3);
    const SystemThermalStateProvider provider(state, reader);

    // The reading must be dated during the call, so its date falls between these two. Both ends
    // count, since the clock may not advance between calls.
    const Date before = currentDate();
    const ThermalReading reading = provider.currentReading();
    const Date after = currentDate();
    EXPECT_EQ(reading.systemState, SystemThermalState::critical);
    EXPECT_EQ(reading.pressureLevel, ThermalPressureLevel::unavailable);
    EXPECT_TRUE(reading.temperatures.empty());
    EXPECT_EQ(reading.dataSource, ThermalDataSource::official);
    EXPECT_GE(reading.measuredAt, before);
    EXPECT_LE(reading.measuredAt, after);
}

TEST(SystemThermalStateProvider, ReadsPressureThroughTheReader) {
    ScriptedNotifyStateSource notify;
    notify.states = {2, std::nullopt, 9};
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(notify, log);
    const FixedProcessThermalState state(0);
    const SystemThermalStateProvider provider(state, reader);
    EXPECT_EQ(provider.currentReading().pressureLevel, ThermalPressureLevel::heavy);
    EXPECT_EQ(provider.currentReading().pressureLevel, ThermalPressureLevel::unavailable) << "failed read";
    EXPECT_EQ(provider.currentReading().pressureLevel, ThermalPressureLevel::unavailable) << "unknown raw state";
    // The count covers all three readings, so a surplus line on the good first read would fail
    // here too.
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
} // namespace torrivane
