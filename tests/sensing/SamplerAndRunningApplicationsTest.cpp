/*
 * Checks that two readers of the process table agree on which application a process belongs to.
 * One captured machine feeds both the CPU sampler and the list of running applications; the
 * sampler's readings are indexed by process identifier, and then each listed process is looked up
 * there and compared.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/ProcfsRunningApplications.h"
#include "sensing/SystemProcessCPUProvider.h"

namespace torrivane {
namespace {

const std::filesystem::path fixture = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "running-applications";

// Quitting a consumer finds its application by the identifier and path the
// sampler gave it: both must name every process's application alike.
TEST(SamplerAndRunningApplications, NameEachProcesssApplicationAlike) {
    // The same table and directory objects go to both sides, so a mismatch can only come from how
    // each side uses them.
    const auto table = std::make_shared<ProcfsProcessTable>(fixture, 100);
    const auto directory = std::make_shared<LinuxApplicationDirectory>(fixture, std::vector<std::string>{"/usr/share"},
                                                                       std::vector<std::string>{"/usr/bin"});
    SystemProcessCPUProvider sampler(table, directory);
    ProcfsRunningApplications applications(table, directory, nullptr, 2001, 1000);

    std::map<std::int32_t, ProcessCPUReading> readings;
    for (auto& reading : sampler.readings(dateFromSecondsSince1970(1'700'000'100))) {
        // emplace keeps the first reading if an identifier comes twice.
        readings.emplace(reading.processIdentifier, std::move(reading));
    }
    const auto listed = applications.runningApplications();
    // An empty list would skip the loops and their comparisons.
    ASSERT_FALSE(listed.empty());
    std::size_t processes = 0;
    for (const auto& application : listed) {
        for (const auto& process : application.processes) {
            ++processes;
            SCOPED_TRACE(process.processIdentifier);
            const auto reading = readings.find(process.processIdentifier);
            // Stops the test here, because the lines below dereference the iterator.
            ASSERT_NE(reading, readings.end());
            EXPECT_EQ(reading->second.appBundleIdentifier, application.bundleIdentifier);
            EXPECT_EQ(reading->second.appBundlePath, application.bundlePath);
            EXPECT_EQ(reading->second.userIdentifier, process.userIdentifier);
        }
    }
    // Pins how many processes the fixture yields, so a listing that loses some still fails. Adding
    // an application process to the fixture means changing this number.
    EXPECT_EQ(processes, 8u);
}

} // namespace
} // namespace torrivane
