#include <gtest/gtest.h>

#include "platform/PlatformSources.h"
#include "support/InMemoryUserDefaults.h"
#include "support/RecordingSystemLog.h"

namespace torrivane {
namespace {

// One test, since installation is for the life of the process.
TEST(PlatformSources, NullPlatformUntilInstalledThenTheInstalledSources) {
    EXPECT_EQ(systemNotifyStateSource().registerCheck(thermalPressureNotificationKey), std::nullopt);
    EXPECT_EQ(systemProcessThermalStateSource().thermalState(), -1);
    EXPECT_EQ(systemTemperatureEventSystem().createClient(), nullptr);
    processSystemLog().write(SystemLogLevel::error, applicationLogSubsystem, "test", "goes nowhere");
    standardUserDefaults().set("key", std::int64_t{1});
    EXPECT_EQ(standardUserDefaults().object("key"), std::nullopt);

    // Static, because the installed pointers stay in use after this function returns.
    static testing::RecordingSystemLog log;
    static testing::InMemoryUserDefaults defaults;
    installPlatformSources({.systemLog = &log, .standardUserDefaults = &defaults});
    processSystemLog().write(SystemLogLevel::info, applicationLogSubsystem, "test", "kept");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"kept"});
    EXPECT_EQ(&standardUserDefaults(), &defaults);

    // A member left out keeps what was there.
    installPlatformSources({});
    // The thermal source was in neither call, so it still answers -1.
    EXPECT_EQ(&processSystemLog(), &log);
    EXPECT_EQ(systemProcessThermalStateSource().thermalState(), -1);
}

} // namespace
} // namespace torrivane
