/*
 * Checks how raw thermal pressure states become levels, log lines and absent values, using a
 * scripted notification source and a recording log instead of the system's. A reader registers its
 * key once, reads through the token it got and cancels that token when it is destroyed. It logs
 * only when the raw state differs from the last one it read successfully, also with several
 * threads reading. The last test configures the process-wide reader, which keeps the first sources
 * it was given, so it uses static ones.
 */
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "ThermalSubstitutes.h"
#include "sensing/DarwinThermalPressureReader.h"

namespace torrivane {
namespace {

using testing::LogLine;
using testing::RecordingSystemLog;
using testing::ScriptedNotifyStateSource;

// Expected line for a known raw state. Level, subsystem and category are compared along with the
// text.
LogLine info(std::string text) {
    return {SystemLogLevel::info, "app.torrivane", "thermal", std::move(text)};
}

// Expected line for a raw state without a known level; it differs from the one above only in being
// logged as an error.
LogLine error(std::string text) {
    return {SystemLogLevel::error, "app.torrivane", "thermal", std::move(text)};
}

TEST(DarwinThermalPressureReader, RawStatesMapToLevels) {
    // The edges matter here: 3 and 4 share the critical level, 5 is the first unknown state, and
    // the largest 64-bit value must stay unknown too, not turn into a small known one by
    // narrowing.
    const std::pair<std::uint64_t, ThermalPressureLevel> cases[] = {
        {0, ThermalPressureLevel::nominal},
        {1, ThermalPressureLevel::moderate},
        {2, ThermalPressureLevel::heavy},
        {3, ThermalPressureLevel::critical},
        {4, ThermalPressureLevel::critical},
        {5, ThermalPressureLevel::unavailable},
        {100, ThermalPressureLevel::unavailable},
        {std::numeric_limits<std::uint64_t>::max(), ThermalPressureLevel::unavailable},
    };
    for (const auto& [raw, level] : cases) {
        EXPECT_EQ(thermalPressureLevel(raw), level) << raw;
    }
}

TEST(DarwinThermalPressureReader, RegistersTheKeyOnceAndReadsItsToken) {
    ScriptedNotifyStateSource source(41);
    // One scripted state serves both reads below, as the source goes on giving its last state.
    source.states = {2};
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(source, log);
    EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(source.registeredKeys, std::vector<std::string>{"com.apple.system.thermalpressurelevel"});
    // Both reads must use 41, the token the source handed out, while the key above was registered
    // only once.
    EXPECT_EQ(source.readTokens, (std::vector<std::int32_t>{41, 41}));
}

TEST(DarwinThermalPressureReader, LogsTheFirstReadAndEachChangeOnly) {
    ScriptedNotifyStateSource source;
    // Changes are judged by raw state, not by level: 5 and 100 are both unavailable, yet each is
    // logged, while the second 100 is not. Ten reads give seven lines.
    source.states = {0, 0, 1, 1, 0, 4, 5, 100, 100, 3};
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(source, log);
    const std::optional<ThermalPressureLevel> expected[] = {
        ThermalPressureLevel::nominal,     ThermalPressureLevel::nominal,     ThermalPressureLevel::moderate,
        ThermalPressureLevel::moderate,    ThermalPressureLevel::nominal,     ThermalPressureLevel::critical,
        ThermalPressureLevel::unavailable, ThermalPressureLevel::unavailable, ThermalPressureLevel::unavailable,
        ThermalPressureLevel::critical,
    };
    for (const auto& level : expected) {
        EXPECT_EQ(reader.readPressureLevel(), level);
    }
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{
                               info("Darwin thermal pressure raw state: 0 -> nominal"),
                               info("Darwin thermal pressure raw state: 1 -> moderate"),
                               info("Darwin thermal pressure raw state: 0 -> nominal"),
                               info("Darwin thermal pressure raw state: 4 -> critical"),
                               error("Unknown Darwin thermal pressure raw state: 5"),
                               error("Unknown Darwin thermal pressure raw state: 100"),
                               info("Darwin thermal pressure raw state: 3 -> critical"),
                           }));
}

TEST(DarwinThermalPressureReader, AFailedStateReadIsAbsentAndLogsNothing) {
    ScriptedNotifyStateSource source;
    // The empty entry is a read that fails. It must give no value at all, which differs from the
    // unavailable level of an unknown raw state.
    source.states = {2, std::nullopt, 2, 1};
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(source, log);
    EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(reader.readPressureLevel(), std::nullopt);
    // The failed read does not count as a change: 2 again logs nothing.
    EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::moderate);
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{info("Darwin thermal pressure raw state: 2 -> heavy"),
                                                 info("Darwin thermal pressure raw state: 1 -> moderate")}));
}

TEST(DarwinThermalPressureReader, AFailedRegistrationStaysUnavailableWithoutRetry) {
    ScriptedNotifyStateSource source(std::nullopt);
    // A readable state is scripted on purpose: if the reader asked for it without a token, the
    // result would be nominal instead of absent.
    source.states = {0};
    RecordingSystemLog log;
    {
        DarwinThermalPressureReader reader(source, log);
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(reader.readPressureLevel(), std::nullopt);
        }
    }
    // Three reads followed the one failed registration, so a retry on reading would show up as
    // further keys. The reader is already destroyed, so a cancel would have been recorded as well.
    EXPECT_EQ(source.registeredKeys.size(), 1u);
    EXPECT_TRUE(source.readTokens.empty());
    EXPECT_TRUE(source.cancelledTokens.empty()) << "nothing registered, nothing to cancel";
    EXPECT_TRUE(log.lines().empty());
}

TEST(DarwinThermalPressureReader, ReleasingCancelsTheTokenOnce) {
    ScriptedNotifyStateSource source(12);
    RecordingSystemLog log;
    { DarwinThermalPressureReader reader(source, log); }
    // No state was read, so the cancelled token can only come from the registration made when the
    // reader was constructed.
    EXPECT_EQ(source.cancelledTokens, std::vector<std::int32_t>{12});
}

TEST(DarwinThermalPressureReader, ConcurrentReadsOfOneStateLogOnce) {
    ScriptedNotifyStateSource source;
    source.states = {1};
    RecordingSystemLog log;
    DarwinThermalPressureReader reader(source, log);
    std::vector<std::thread> threads;
    // Eight threads with 200 reads each make 1600 reads of the same raw state. Comparing with the
    // last state and storing the new one must act as one step, or two threads could both log the
    // first read.
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            for (int read = 0; read < 200; ++read) {
                EXPECT_EQ(reader.readPressureLevel(), ThermalPressureLevel::moderate);
            }
        });
    }
    // All threads must end before the log is compared, and before the reader and its source go out
    // of scope.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(log.lines(), std::vector<LogLine>{info("Darwin thermal pressure raw state: 1 -> moderate")});
}

// The shared reader lives for the process, so its sources do too; the state
// that follows the scripted one is absent, as on a machine without the source.
TEST(DarwinThermalPressureReader, TheSharedReaderReadsTheSourcesItWasHandedFirst) {
    static ScriptedNotifyStateSource source(9);
    source.states = {2, std::nullopt};
    static RecordingSystemLog log;
    DarwinThermalPressureReader& configured = DarwinThermalPressureReader::configureShared(source, log);
    EXPECT_EQ(&DarwinThermalPressureReader::shared(), &configured);
    EXPECT_EQ(DarwinThermalPressureReader::shared().readPressureLevel(), ThermalPressureLevel::heavy);
    EXPECT_EQ(log.lines(), std::vector<LogLine>{info("Darwin thermal pressure raw state: 2 -> heavy")});

    // These can be local because the second call must ignore them and return the reader that
    // already exists. Had it taken them, the shared reader would refer to destroyed objects after
    // this test.
    ScriptedNotifyStateSource later;
    RecordingSystemLog laterLog;
    EXPECT_EQ(&DarwinThermalPressureReader::configureShared(later, laterLog), &configured);
    EXPECT_TRUE(later.registeredKeys.empty());
}

} // namespace
} // namespace torrivane
