#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assistant/InsightModel.h"
#include "platform/Date.h"
#include "base/Numeric.h"
#include "sensing/ProcessOffenderModel.h"
#include "sensing/SystemContextModel.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// Which insight rules run and how the primary insight is steadied. The
// constructor keeps the confirmation count at least 1 and the secondary
// maximum within 0...2.
class RecommendationEngineConfiguration {
public:
    constexpr RecommendationEngineConfiguration(int primaryInsightConfirmationCount, int maximumSecondaryInsightCount,
                                                bool includeProcessInsights, bool includeContextInsights)
        : primaryInsightConfirmationCount_(std::max(1, primaryInsightConfirmationCount)),
          maximumSecondaryInsightCount_(clampedInteger(maximumSecondaryInsightCount, 0, 2)),
          includeProcessInsights_(includeProcessInsights), includeContextInsights_(includeContextInsights) {}

    // (2, 2, true, true).
    static const RecommendationEngineConfiguration defaultValue;

    // Cycles a new kind must stay on top before it replaces the primary insight.
    int primaryInsightConfirmationCount() const { return primaryInsightConfirmationCount_; }
    int maximumSecondaryInsightCount() const { return maximumSecondaryInsightCount_; }
    // Whether the CPU-consumer rules run.
    bool includeProcessInsights() const { return includeProcessInsights_; }
    // Whether the display and charging rules run.
    bool includeContextInsights() const { return includeContextInsights_; }

    bool operator==(const RecommendationEngineConfiguration&) const = default;

private:
    int primaryInsightConfirmationCount_;
    int maximumSecondaryInsightCount_;
    bool includeProcessInsights_;
    bool includeContextInsights_;
};

inline constexpr RecommendationEngineConfiguration RecommendationEngineConfiguration::defaultValue{2, 2, true, true};

// Turns one cycle's score, context and CPU consumers into a primary insight
// and up to two secondary ones, from a fixed rule table. Its only memory is
// the last snapshot and a counter that keeps the primary insight from
// flickering between kinds. A plain value owned by the coordinator on the main
// thread; every evaluation counts toward confirming a new primary kind.
class RecommendationEngine {
public:
    RecommendationEngine() = default;

    void reset();

    // This cycle's insights stamped with `now`, also kept as `lastSnapshot`.
    BraskoRecommendationSnapshot evaluate(const ThermalScore& score, const SystemContextSnapshot& context,
                                          const ProcessOffenderSnapshot& offenders,
                                          const RecommendationEngineConfiguration& configuration, Date now);

    const BraskoRecommendationSnapshot& lastSnapshot() const { return lastSnapshot_; }
    // The new kind waiting to replace the primary insight, and for how many cycles it has been on top.
    std::optional<BraskoInsightKind> pendingPrimaryKind() const { return pendingPrimaryKind_; }
    int pendingPrimaryCount() const { return pendingPrimaryCount_; }

    // One rule's insight with its priority; lower is more urgent.
    struct RecommendationCandidate {
        BraskoInsight insight;
        int priority;

        bool operator==(const RecommendationCandidate&) const = default;
    };

    // The rules' candidates, sorted by priority, then by the kind's raw value,
    // then in rule order. Never empty: the level rule always gives one.
    static std::vector<RecommendationCandidate> makeCandidates(const ThermalScore& score,
                                                               const SystemContextSnapshot& context,
                                                               const ProcessOffenderSnapshot& offenders,
                                                               const RecommendationEngineConfiguration& configuration);
    // The insight that names the biggest CPU consumer, at a level above normal.
    static RecommendationCandidate offenderInsight(const ProcessOffender& offender, ThermalLevel level);
    // The consumer's display name with its share, e.g. "Example (87% CPU)".
    static std::string offenderLabel(const ProcessOffender& offender);

private:
    BraskoInsight stabilizedPrimaryInsight(const RecommendationCandidate& top, int confirmationCount);

    BraskoRecommendationSnapshot lastSnapshot_ = BraskoRecommendationSnapshot::empty;
    std::optional<BraskoInsightKind> pendingPrimaryKind_;
    int pendingPrimaryCount_ = 0;
};

} // namespace torrivane
