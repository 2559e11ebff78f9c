/*
 * Pins down the value types behind the assistant's insights: their raw strings, their two
 * orderings, and what counts as equal. The kinds have a declaration order and a separate order by
 * raw value, which serves to break ties. An insight is identified by its kind alone but compared
 * on its full content, and a snapshot is compared on its primary, its secondaries and its time.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/InsightModel.h"

namespace torrivane {
namespace {

TEST(BraskoInsightKind, RawValuesMatchExactly) {
    EXPECT_EQ(fromRawValue<BraskoInsightKind>(std::string_view("topCpuOffender")), BraskoInsightKind::topCpuOffender);
    EXPECT_EQ(fromRawValue<BraskoInsightKind>(std::string_view("localAIWorkload")), BraskoInsightKind::localAIWorkload);
    // Matching is exact: other capitals, an empty string or part of a name give nullopt instead of
    // a nearest match.
    for (const std::string_view other : {"TopCpuOffender", "", "topcpuoffender", "offender"}) {
        EXPECT_EQ(fromRawValue<BraskoInsightKind>(other), std::nullopt) << other;
    }
    EXPECT_EQ(fromRawValue<BraskoInsightConfidence>(std::string_view("medium")), BraskoInsightConfidence::medium);
    for (const std::string_view other : {"Medium", "", "highest"}) {
        EXPECT_EQ(fromRawValue<BraskoInsightConfidence>(other), std::nullopt) << other;
    }
    // The round trip runs over allCases, so a kind added there is covered without a change to this
    // test.
    for (const auto kind : allCases<BraskoInsightKind>()) {
        EXPECT_EQ(fromRawValue<BraskoInsightKind>(toRawValue(kind)), kind);
    }
}

TEST(BraskoInsightKind, AllCasesInDeclarationOrderTieBreakInRawValueOrder) {
    const auto cases = allCases<BraskoInsightKind>();
    ASSERT_EQ(cases.size(), 12u);
    EXPECT_EQ(cases.front(), BraskoInsightKind::normalForWorkload);
    EXPECT_EQ(cases[4], BraskoInsightKind::topCpuOffender);
    EXPECT_EQ(cases.back(), BraskoInsightKind::coolingRecovery);

    // Sorts a copy, because the declaration order and the raw value order differ: topCpuOffender
    // is at index 4 in the first and comes last in the second.
    std::vector<BraskoInsightKind> sorted(cases.begin(), cases.end());
    std::sort(sorted.begin(), sorted.end(), insightKindPrecedes);
    const std::vector<BraskoInsightKind> expected{
        BraskoInsightKind::backgroundIndexingLikely, BraskoInsightKind::browserTabLikely,
        BraskoInsightKind::chargingAddsHeat,         BraskoInsightKind::coolingRecovery,
        BraskoInsightKind::developerBuildWorkload,   BraskoInsightKind::externalDisplayThermalLoad,
        BraskoInsightKind::gamingFpsCapRecommended,  BraskoInsightKind::localAIWorkload,
        BraskoInsightKind::normalForWorkload,        BraskoInsightKind::probableClamshellHeat,
        BraskoInsightKind::sustainedSeriousPressure, BraskoInsightKind::topCpuOffender,
    };
    EXPECT_EQ(sorted, expected);
}

TEST(BraskoInsight, EqualityOnAllFieldsIdentityByKind) {
    const BraskoInsight plain{BraskoInsightKind::topCpuOffender, BraskoInsightConfidence::medium, "Top CPU offender",
                              "Message", std::nullopt};
    BraskoInsight named = plain;
    // Naming an offender makes the insight unequal but keeps its id, so a change of offender is
    // new content under the same identity.
    named.relatedOffenderID = "bundle:com.example";
    EXPECT_NE(plain, named);
    EXPECT_EQ(plain.id(), named.id());
    BraskoInsight emptyID = plain;
    // An empty identifier is still a present one and must not compare equal to nullopt.
    emptyID.relatedOffenderID = "";
    EXPECT_NE(plain, emptyID);
}

TEST(BraskoRecommendationSnapshot, EmptyIsNoInsightAtTheStartOf1970) {
    EXPECT_EQ(BraskoRecommendationSnapshot::empty,
              (BraskoRecommendationSnapshot{std::nullopt, {}, dateFromSecondsSince1970(0)}));

    const BraskoInsight insight{BraskoInsightKind::coolingRecovery, BraskoInsightConfidence::high, "Cooling down",
                                "Temperature is falling. No action needed.", std::nullopt};
    const BraskoRecommendationSnapshot withPrimary{insight, {}, Date{}};
    EXPECT_NE(withPrimary, BraskoRecommendationSnapshot::empty);
    // Differs from withPrimary in the secondary list alone, so the comparison below fails if
    // equality skips that list.
    const BraskoRecommendationSnapshot withSecondary{insight, {insight}, Date{}};
    EXPECT_NE(withPrimary, withSecondary);
    EXPECT_NE(withPrimary, (BraskoRecommendationSnapshot{insight, {}, dateFromSecondsSince1970(1)}));
}

} // namespace
} // namespace torrivane
