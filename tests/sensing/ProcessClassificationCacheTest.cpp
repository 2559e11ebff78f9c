// Classifications kept between samples give what classifying afresh gives,
// also when a process changes what it is or its id is reused.
#include <gtest/gtest.h>

#include <vector>

#include "ProcessOffenderTestSupport.h"
#include "sensing/ProcessClassificationCache.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace torrivane {
namespace {

using testing::asSystem;
using testing::coordinatorConfiguration;
using testing::inBundle;
using testing::processReading;

// Reduces each offender to its id, display name, category number and process count, which depend
// on how processes were classified and grouped. CPU shares and history are left out, and plain
// strings make a failed comparison readable.
std::vector<std::string> offenderTexts(const std::vector<ProcessOffender>& offenders) {
    std::vector<std::string> texts;
    for (const auto& offender : offenders) {
        texts.push_back(offender.id() + " " + offender.displayName() + " " +
                        std::to_string(static_cast<int>(offender.category())) + " " +
                        std::to_string(offender.processCount()));
    }
    return texts;
}

// Each sample is aggregated twice from the same inputs, once without a cache and once with one
// that lives through all samples. A stale entry would then show as a difference. The third sample
// also ends ids 11 and 13 and takes the bundle away from 12.
TEST(ProcessClassificationCache, KeptClassificationsFollowEveryChangeOfAProcess) {
    // Each sample's readings; one second apart, every process busy.
    const std::vector<std::vector<ProcessCPUReading>> samples = {
        {processReading(10, "node"), processReading(11, "mdworker"),
         inBundle(processReading(12, "Helper"), "org.mozilla.firefox", "Firefox"), processReading(13, "Worker"),
         processReading(14, "worker")},
        // 10 runs another program, 11 is a new process under the same id,
        // 12 is renamed by its application, 13 becomes a system process.
        {processReading(10, "softwareupdated"),
         [] {
             auto reading = processReading(11, "trustd");
             // The start time is what marks a reused id as a new process, and the loop below
             // compares it with the earlier reading.
             reading.startedAt = dateFromSecondsSince1970(5000);
             return reading;
         }(),
         inBundle(processReading(12, "Helper"), "org.mozilla.firefox", "Firefox Nightly"),
         asSystem(processReading(13, "Worker")), processReading(14, "worker")},
        {processReading(10, "softwareupdated"), processReading(12, "Helper"), processReading(14, "worker")},
    };
    ProcessClassificationCache classifications;
    ProcessOffenderAggregator::ReadingsByPID previous;
    // This stays empty through all samples, so the two results can differ only through the
    // classifications.
    const ProcessOffenderAggregator::HistoryByOffenderID history;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        std::vector<ProcessCPUReading> current = samples[index];
        for (auto& reading : current) {
            reading.measuredAt = dateFromSecondsSince1970(100 + static_cast<double>(index));
            // Counters grow with each sample, at a rate set by the id. Id 10 gives 10 % 4 + 1 = 3,
            // so it reads 30,000,000 ns, then 60,000,000, then 90,000,000: 30 ms of work in each
            // second.
            reading.cumulativeCPUTimeNanoseconds = 10'000'000 * (index + 1) * (reading.processIdentifier % 4 + 1);
            if (const auto earlier = previous.find(reading.processIdentifier);
                earlier != previous.end() && earlier->second.startedAt != reading.startedAt) {
                reading.cumulativeCPUTimeNanoseconds += 1; // a new process has its own count
            }
        }
        const Date now = dateFromSecondsSince1970(100 + static_cast<double>(index));
        const auto fresh =
            ProcessOffenderAggregator(coordinatorConfiguration(), previous, current, history, now).aggregate();
        const auto kept =
            ProcessOffenderAggregator(coordinatorConfiguration(), previous, current, history, now, &classifications)
                .aggregate();
        EXPECT_EQ(offenderTexts(kept.visibleOffenders), offenderTexts(fresh.visibleOffenders)) << "sample " << index;
        EXPECT_EQ(kept.isIndexingOrSetupLikely, fresh.isIndexingOrSetupLikely) << "sample " << index;

        // Rebuilt from nothing, so that ids missing from this sample do not linger as earlier
        // readings.
        previous.clear();
        for (const auto& reading : current) {
            previous.emplace(reading.processIdentifier, reading);
        }
        // This has to follow the rebuilding of the earlier readings, since the cache is cut down
        // to the ids found there. After the third sample that leaves at most 3 entries, although 5
        // ids have been seen.
        classifications.retain(previous);
        EXPECT_LE(classifications.size(), current.size()) << "ended processes are forgotten";
    }
}

} // namespace
} // namespace torrivane
