/*
 * Selects the samples of a time window and returns them as a sorted copy, leaving the input as it
 * was.
 */
#include "settings/HistoryWindow.h"

#include <algorithm>

namespace torrivane {

std::vector<ThermalHistorySample> samplesInWindow(const std::vector<ThermalHistorySample>& samples, Date now,
                                                  double window) {
    const Date start = now - std::chrono::duration<double>(window);
    std::vector<ThermalHistorySample> kept;
    // The input need not be in order, so each sample is tested; samples later than `now` are
    // dropped too.
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept), [&](const ThermalHistorySample& sample) {
        return start <= sample.measuredAt && sample.measuredAt <= now;
    });
    std::stable_sort(kept.begin(), kept.end(), [](const ThermalHistorySample& a, const ThermalHistorySample& b) {
        return a.measuredAt < b.measuredAt;
    });
    return kept;
}

} // namespace torrivane
