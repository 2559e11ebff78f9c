#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RawValue.h"
#include "platform/Date.h"

namespace torrivane {

// What an insight is about. Declaration order is `allCases`; where insights
// of equal priority or rank are ordered, the raw value decides instead
// (`insightKindPrecedes`).
enum class BraskoInsightKind {
    normalForWorkload,
    externalDisplayThermalLoad,
    probableClamshellHeat,
    chargingAddsHeat,
    topCpuOffender,
    browserTabLikely,
    developerBuildWorkload,
    gamingFpsCapRecommended,
    localAIWorkload,
    backgroundIndexingLikely,
    sustainedSeriousPressure,
    coolingRecovery,
};

enum class BraskoInsightConfidence { low, medium, high };

template <> struct RawValueTable<BraskoInsightKind> {
    static constexpr auto entries = std::to_array<std::pair<BraskoInsightKind, std::string_view>>({
        {BraskoInsightKind::normalForWorkload, "normalForWorkload"},
        {BraskoInsightKind::externalDisplayThermalLoad, "externalDisplayThermalLoad"},
        {BraskoInsightKind::probableClamshellHeat, "probableClamshellHeat"},
        {BraskoInsightKind::chargingAddsHeat, "chargingAddsHeat"},
        {BraskoInsightKind::topCpuOffender, "topCpuOffender"},
        {BraskoInsightKind::browserTabLikely, "browserTabLikely"},
        {BraskoInsightKind::developerBuildWorkload, "developerBuildWorkload"},
        {BraskoInsightKind::gamingFpsCapRecommended, "gamingFpsCapRecommended"},
        {BraskoInsightKind::localAIWorkload, "localAIWorkload"},
        {BraskoInsightKind::backgroundIndexingLikely, "backgroundIndexingLikely"},
        {BraskoInsightKind::sustainedSeriousPressure, "sustainedSeriousPressure"},
        {BraskoInsightKind::coolingRecovery, "coolingRecovery"},
    });
};

template <> struct RawValueTable<BraskoInsightConfidence> {
    static constexpr auto entries = std::to_array<std::pair<BraskoInsightConfidence, std::string_view>>({
        {BraskoInsightConfidence::low, "low"},
        {BraskoInsightConfidence::medium, "medium"},
        {BraskoInsightConfidence::high, "high"},
    });
};

// The tie-break between kinds: plain code-unit order of the raw values, so
// "backgroundIndexingLikely" comes first and "topCpuOffender" last.
constexpr bool insightKindPrecedes(BraskoInsightKind left, BraskoInsightKind right) {
    return toRawValue(left) < toRawValue(right);
}

// One finding of the recommendation engine with its recommended action. Lists
// identify it by kind alone; equality compares every field.
struct BraskoInsight {
    BraskoInsightKind kind = BraskoInsightKind::normalForWorkload;
    BraskoInsightConfidence confidence = BraskoInsightConfidence::low;
    std::string title;
    std::string message;
    // The id of the CPU consumer the insight names; absent for all other insights.
    std::optional<std::string> relatedOffenderID;

    BraskoInsightKind id() const { return kind; }

    bool operator==(const BraskoInsight&) const = default;
};

// One recomputation's result: the confirmed primary insight (absent only in
// `empty`), at most two further insights, and the cycle's time.
struct BraskoRecommendationSnapshot {
    std::optional<BraskoInsight> primaryInsight;
    std::vector<BraskoInsight> secondaryInsights;
    Date measuredAt{};

    // No insight at 1970-01-01 00:00:00 UTC: before the first cycle and after a stop.
    static const BraskoRecommendationSnapshot empty;

    bool operator==(const BraskoRecommendationSnapshot&) const = default;
};

// Constant-initialised, so it is usable from any other static initialiser.
inline constinit const BraskoRecommendationSnapshot BraskoRecommendationSnapshot::empty{};

} // namespace torrivane
