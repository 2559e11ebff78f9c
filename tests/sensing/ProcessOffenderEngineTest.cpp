/*
 * Drives the engine through sequences of samples and checks what it remembers between them: the
 * previous readings, which the next shares are measured against, and the history of each consumer.
 * A substitute provider supplies the process list, and tests advance its CPU counters with run()
 * before asking for the next sample. The first sample after a start, a reset or an empty list can
 * only collect; the one after it can report shares. Dates are passed in explicitly, so no test
 * waits for real time.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessOffenderTestSupport.h"
#include "sensing/ProcessOffenderEngine.h"

namespace torrivane {
namespace {

using testing::coordinatorConfiguration;
using testing::inBundle;
using testing::processReading;

// Hands out the list it is given, stamped with the sample's date.
class SubstituteProcessProvider : public ProcessCPUReadingProviding {
public:
    // Stamps a copy and leaves the stored list alone, so tests can edit it between samples without
    // caring about dates. The requested date is recorded even when the list is empty.
    std::vector<ProcessCPUReading> readings(Date measuredAt) override {
        requestedDates.push_back(measuredAt);
        std::vector<ProcessCPUReading> stamped = list;
        for (auto& reading : stamped) {
            reading.measuredAt = measuredAt;
        }
        return stamped;
    }

    // Adds `nanoseconds` of CPU time to the process with that id.
    void run(std::int32_t pid, std::uint64_t nanoseconds) {
        // Goes through the whole list, so duplicates of an id advance together. An id that is not
        // listed changes nothing.
        for (auto& reading : list) {
            if (reading.processIdentifier == pid) {
                reading.cumulativeCPUTimeNanoseconds += nanoseconds;
            }
        }
    }

    std::vector<ProcessCPUReading> list;
    // One entry per call, without a lock of its own. The thread test relies on the engine to keep
    // calls to the provider apart.
    std::vector<Date> requestedDates;
};

class ConsumerEngine : public ::testing::Test {
protected:
    ConsumerEngine() {
        provider->list = {inBundle(processReading(10, "Notes", 1'000'000'000), "com.example.notes", "Notes"),
                          processReading(20, "backupd", 1'000'000'000)};
    }

    ProcessOffenderSnapshot sampleAt(double seconds,
                                     const ProcessOffenderConfiguration& configuration = coordinatorConfiguration()) {
        return engine.sample(configuration, dateFromSecondsSince1970(seconds));
    }

    // Declared before the engine because members are initialised in this order and the engine is
    // built from it. The test keeps its own share of the provider to change the list later.
    std::shared_ptr<SubstituteProcessProvider> provider = std::make_shared<SubstituteProcessProvider>();
    ProcessOffenderEngine engine{provider};
};

TEST_F(ConsumerEngine, FirstSampleCollectsAndTheSecondIsReady) {
    const auto first = sampleAt(100);
    EXPECT_EQ(first, (ProcessOffenderSnapshot{
                         ProcessOffenderSnapshotState::collecting, {}, false, dateFromSecondsSince1970(100)}));
    EXPECT_EQ(provider->requestedDates, std::vector<Date>{dateFromSecondsSince1970(100)});

    // One second of CPU time between the samples at 100 and 102 is 50% of one processor, or 12.5%
    // of four.
    provider->run(10, 1'000'000'000);
    const auto second = sampleAt(102, coordinatorConfiguration(std::nullopt, 4));
    EXPECT_EQ(second.state, ProcessOffenderSnapshotState::ready);
    EXPECT_EQ(second.measuredAt, dateFromSecondsSince1970(102));
    ASSERT_EQ(second.offenders.size(), 1u); // backupd used no CPU time
    EXPECT_EQ(second.offenders[0].id(), "bundle:com.example.notes");
    EXPECT_EQ(second.offenders[0].cpuPercent(), 12.5);
    EXPECT_FALSE(second.isIndexingOrSetupLikely);
}

// An empty list discards the previous readings, so the next filled one has to collect again, but
// it does not count as absence for the histories. The samples at 1, 2 and 3 leave three points,
// those at 4 and 5 add none, and the one at 6 adds the fourth.
TEST_F(ConsumerEngine, EmptyListIsUnavailableThenCollectingAndKeepsHistories) {
    sampleAt(0);
    for (int second = 1; second <= 3; ++second) {
        provider->run(10, 10'000'000);
        sampleAt(second);
    }
    const auto saved = provider->list;
    provider->list.clear();
    const auto unavailable = sampleAt(4);
    EXPECT_EQ(unavailable, (ProcessOffenderSnapshot{
                               ProcessOffenderSnapshotState::unavailable, {}, false, dateFromSecondsSince1970(4)}));

    provider->list = saved;
    EXPECT_EQ(sampleAt(5).state, ProcessOffenderSnapshotState::collecting);
    provider->run(10, 10'000'000);
    const auto ready = sampleAt(6);
    ASSERT_EQ(ready.state, ProcessOffenderSnapshotState::ready);
    ASSERT_EQ(ready.offenders.size(), 1u);
    EXPECT_EQ(ready.offenders[0].history().size(), 4u); // three before the gap, one after
}

// Sample 0 only collects, so the samples at 1 to 51 produce 51 points. The oldest three are
// dropped, which leaves 4 to 51.
TEST_F(ConsumerEngine, HistoryKeepsTheLast48PointsAndIsLostWhenAbsentOnce) {
    sampleAt(0);
    for (int second = 1; second <= 50; ++second) {
        provider->run(10, 10'000'000);
        provider->run(20, 5'000'000);
        sampleAt(second);
    }
    provider->run(10, 10'000'000);
    provider->run(20, 5'000'000);
    auto snapshot = sampleAt(51);
    ASSERT_EQ(snapshot.offenders.size(), 2u);
    // Refers into the snapshot, which is assigned anew further down, so it must not be used after
    // that.
    const auto& history = snapshot.offenders[0].history();
    ASSERT_EQ(history.size(), 48u);
    EXPECT_EQ(history.front().measuredAt(), dateFromSecondsSince1970(4));
    EXPECT_EQ(history.back().measuredAt(), dateFromSecondsSince1970(51));
    EXPECT_NEAR(history.back().cpuPercent(), 1.0, 1e-9);

    provider->run(20, 5'000'000); // Notes idle for one sample
    snapshot = sampleAt(52);
    ASSERT_EQ(snapshot.offenders.size(), 1u);
    EXPECT_EQ(snapshot.offenders[0].history().size(), 48u); // backupd keeps its own

    // A single point shows that the earlier 48 went when Notes was missing from the sample at 52.
    // This differs from an empty list, where histories are kept.
    provider->run(10, 10'000'000);
    snapshot = sampleAt(53);
    ASSERT_EQ(snapshot.offenders.size(), 1u);
    EXPECT_EQ(snapshot.offenders[0].id(), "bundle:com.example.notes");
    EXPECT_EQ(snapshot.offenders[0].history().size(), 1u);
}

// The counter advances after the reset too, so the collecting state at 2 can only come from the
// lost readings. The single point at 3 shows that the one from the sample at 1 is gone as well.
TEST_F(ConsumerEngine, ResetForgetsReadingsAndHistories) {
    sampleAt(0);
    provider->run(10, 10'000'000);
    sampleAt(1);
    engine.reset();
    provider->run(10, 10'000'000);
    EXPECT_EQ(sampleAt(2).state, ProcessOffenderSnapshotState::collecting);
    provider->run(10, 10'000'000);
    const auto ready = sampleAt(3);
    ASSERT_EQ(ready.offenders.size(), 1u);
    EXPECT_EQ(ready.offenders[0].history().size(), 1u);
}

TEST_F(ConsumerEngine, ReusedProcessIdAndDuplicateIdsAreSkippedWithoutHarm) {
    sampleAt(0);
    provider->list[0].startedAt = dateFromSecondsSince1970(5000); // pid 10 now belongs to another process
    provider->run(10, 10'000'000);
    provider->run(20, 10'000'000);
    provider->list.push_back(provider->list[1]); // pid 20 listed twice
    // With the 10 000 000 ns already added, the duplicate is a full second ahead of the previous
    // reading and would give 100% instead of 1%.
    provider->list.back().cumulativeCPUTimeNanoseconds += 990'000'000;
    auto snapshot = sampleAt(1);
    ASSERT_EQ(snapshot.offenders.size(), 1u);
    EXPECT_EQ(snapshot.offenders[0].id(), "process:backupd");
    EXPECT_NEAR(snapshot.offenders[0].cpuPercent(), 1.0, 1e-9);

    // The first reading of pid 20 was kept as the previous one.
    provider->list.pop_back();
    provider->run(10, 10'000'000);
    // Measured from the kept first reading this is 2%. Had the duplicate been remembered instead,
    // the counter would seem to have gone down and backupd would be left out. Process 10 is listed
    // again because its new start time now matches on both sides.
    provider->run(20, 20'000'000);
    snapshot = sampleAt(2);
    ASSERT_EQ(snapshot.offenders.size(), 2u);
    EXPECT_NEAR(snapshot.offenders[0].cpuPercent(), 2.0, 1e-9);
    EXPECT_EQ(snapshot.offenders[0].id(), "process:backupd");
}

TEST(ProcessOffenderEngine, WithoutProviderNothingIsAvailable) {
    ProcessOffenderEngine engine(nullptr);
    EXPECT_EQ(engine.sample(coordinatorConfiguration(), dateFromSecondsSince1970(1)).state,
              ProcessOffenderSnapshotState::unavailable);
}

// Four threads sample and reset one engine at the same time. Their dates start at 1, 101, 201 and
// 301, so the engine may see time jump back and forth, yet unchanged counters must never produce a
// consumer.
TEST_F(ConsumerEngine, CallsFromSeveralThreadsAreSerialised) {
    sampleAt(0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this, thread] {
            for (int round = 0; round < 50; ++round) {
                const auto snapshot =
                    engine.sample(coordinatorConfiguration(), dateFromSecondsSince1970(1 + thread * 100 + round));
                EXPECT_TRUE(snapshot.offenders.empty()); // nothing runs
                if (round % 10 == 0) {
                    engine.reset();
                }
            }
        });
    }
    // All threads must have finished before the recorded dates are read. The expected 201 is the
    // first sample plus 4 × 50, so a lost or doubled call would show.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(provider->requestedDates.size(), 201u);
}

} // namespace
} // namespace torrivane
