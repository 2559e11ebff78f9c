#pragma once

#include <memory>
#include <mutex>

#include "platform/Date.h"
#include "sensing/ProcessCPUReadingProviding.h"
#include "sensing/ProcessClassificationCache.h"
#include "sensing/ProcessOffenderAggregator.h"
#include "sensing/ProcessOffenderConfiguration.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

// Turns two successive process samples into the CPU consumers the interface
// shows. Keeps the previous sample's readings by process id and a short CPU
// history per consumer. Calls are serialised; callable from any thread.
class ProcessOffenderEngine {
public:
    explicit ProcessOffenderEngine(std::shared_ptr<ProcessCPUReadingProviding> provider);

    // Reads the process list and compares it with the previous one: the first
    // sample (and the first after an empty list or a reset) is `collecting`,
    // an empty list is `unavailable`, otherwise `ready`. Never fails.
    ProcessOffenderSnapshot sample(const ProcessOffenderConfiguration& configuration, Date now);

    // Forgets the previous readings and every history.
    void reset();

private:
    std::mutex mutex_;
    std::shared_ptr<ProcessCPUReadingProviding> provider_;
    ProcessOffenderAggregator::ReadingsByPID previousReadingsByPID_;
    ProcessOffenderAggregator::HistoryByOffenderID historyByOffenderID_;
    ProcessClassificationCache classifications_;
};

} // namespace torrivane
