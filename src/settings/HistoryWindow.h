#pragma once

#include <vector>

#include "assistant/ThermalHistory.h"

namespace torrivane {

// The longest span between two samples that is still attributed to the
// earlier one's level; a longer one means monitoring was not running.
inline constexpr double maximumAttributionGap = 300;

// The samples recorded within `window` seconds up to `now`, both ends
// included, oldest first; samples with equal times keep their order.
std::vector<ThermalHistorySample> samplesInWindow(const std::vector<ThermalHistorySample>& samples, Date now,
                                                  double window);

// Whether the span from one sample to the next is attributed to the first.
inline bool isAttributedSpan(double seconds) {
    return seconds > 0 && seconds <= maximumAttributionGap;
}

} // namespace torrivane
