#include "sensing/ProcessOffenderEngine.h"

#include <utility>
#include <vector>

namespace torrivane {

ProcessOffenderEngine::ProcessOffenderEngine(std::shared_ptr<ProcessCPUReadingProviding> provider)
    : provider_(std::move(provider)) {}

ProcessOffenderSnapshot ProcessOffenderEngine::sample(const ProcessOffenderConfiguration& configuration, Date now) {
    const std::lock_guard lock(mutex_);
    std::vector<ProcessCPUReading> readings;
    if (provider_) {
        readings = provider_->readings(now);
    }
    if (readings.empty()) {
        // Nothing to compare the next list with; the histories stay.
        previousReadingsByPID_.clear();
        return ProcessOffenderSnapshot{ProcessOffenderSnapshotState::unavailable, {}, false, now};
    }

    ProcessOffenderSnapshot snapshot{ProcessOffenderSnapshotState::collecting, {}, false, now};
    if (!previousReadingsByPID_.empty()) {
        ProcessOffenderAggregator::Result result =
            ProcessOffenderAggregator(configuration, previousReadingsByPID_, readings, historyByOffenderID_, now,
                                      &classifications_)
                .aggregate(std::move(historyByOffenderID_));
        historyByOffenderID_ = std::move(result.historyByOffenderID);
        snapshot = ProcessOffenderSnapshot{ProcessOffenderSnapshotState::ready, std::move(result.visibleOffenders),
                                           result.isIndexingOrSetupLikely, now};
    }

    // Replaced as a whole, so ended processes disappear. A process id listed
    // twice keeps its first reading, the one the aggregation counted. The
    // previous sample's nodes carry the new readings: a sample allocates no
    // node per process.
    ProcessOffenderAggregator::ReadingsByPID spare = std::move(previousReadingsByPID_);
    previousReadingsByPID_.clear();
    previousReadingsByPID_.reserve(readings.size());
    for (auto& reading : readings) {
        const std::int32_t processIdentifier = reading.processIdentifier;
        if (spare.empty()) {
            previousReadingsByPID_.try_emplace(processIdentifier, std::move(reading));
            continue;
        }
        auto node = spare.extract(spare.begin());
        node.key() = processIdentifier;
        node.mapped() = std::move(reading);
        previousReadingsByPID_.insert(std::move(node)); // refused for an id listed twice
    }
    classifications_.retain(previousReadingsByPID_);
    return snapshot;
}

void ProcessOffenderEngine::reset() {
    const std::lock_guard lock(mutex_);
    previousReadingsByPID_.clear();
    historyByOffenderID_.clear();
    classifications_.clear();
}

} // namespace torrivane
