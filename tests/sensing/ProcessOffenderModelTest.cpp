/*
 * Pins down the plain value types that the sensing code passes around: category texts, raw values,
 * clamping on construction, and equality. Constructors bring out-of-range numbers into range, so
 * later code can rely on shares and counts that are not negative and shares that are not NaN. The
 * snapshot tests also fix what an empty snapshot contains and which consumer counts as the top
 * one.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sensing/ProcessOffenderConfiguration.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {
namespace {

// Lives in the unnamed namespace, where it hides the C library function of the same name that the
// maths header may declare globally.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ProcessOffenderCategory, LabelsBackgroundWorkAndRawValues) {
    struct Case {
        ProcessOffenderCategory category;
        std::string_view raw;
        std::string_view label;
        bool background;
    };
    const Case cases[] = {
        {ProcessOffenderCategory::userApplication, "userApplication", "Top CPU offender", false},
        {ProcessOffenderCategory::browserWorkload, "browserWorkload", "Likely browser tab/app workload", false},
        {ProcessOffenderCategory::developerWorkload, "developerWorkload", "Developer workload", false},
        {ProcessOffenderCategory::indexingOrSetup, "indexingOrSetup", "Background indexing/setup", true},
        {ProcessOffenderCategory::backgroundSystem, "backgroundSystem", "Background system process", true},
        {ProcessOffenderCategory::system, "system", "System process", true},
        {ProcessOffenderCategory::unknown, "unknown", "Process load", false},
    };
    // Ties the table to the enumeration: a new category fails here until it gets a row. It is an
    // assertion that stops the test, since the loop below would otherwise pass with a category
    // left unchecked.
    ASSERT_EQ(allCases<ProcessOffenderCategory>().size(), std::size(cases));
    // Raw values are checked in both directions, so a text that is written out must also read back
    // as the same category.
    for (const auto& testCase : cases) {
        EXPECT_EQ(toRawValue(testCase.category), testCase.raw);
        EXPECT_EQ(fromRawValue<ProcessOffenderCategory>(testCase.raw), testCase.category);
        EXPECT_EQ(label(testCase.category), testCase.label);
        EXPECT_EQ(isBackgroundWork(testCase.category), testCase.background) << testCase.raw;
    }
    // Reading a raw value is strict about letter case and gives no value for an unmatched text,
    // instead of falling back to the unknown category.
    EXPECT_EQ(fromRawValue<ProcessOffenderCategory>(std::string_view("IndexingOrSetup")), std::nullopt);
    EXPECT_EQ(fromRawValue<ProcessOffenderCategory>(std::string_view("")), std::nullopt);
    EXPECT_EQ(fromRawValue<ProcessOffenderSnapshotState>(std::string_view("collecting")),
              ProcessOffenderSnapshotState::collecting);
    EXPECT_EQ(fromRawValue<ProcessOffenderSnapshotState>(std::string_view("Ready")), std::nullopt);
}

TEST(ProcessOffenderValues, ConstructionClampsNegativeAndNaN) {
    // NaN needs more than a test for less than zero, because that comparison is false for it and
    // would let it through. Negative infinity must end at zero like any other negative share.
    for (const double share : {-0.5, nan, -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(ProcessOffenderChild(10, 1, "a", share, false, std::nullopt).cpuPercent(), 0.0) << share;
        EXPECT_EQ(ProcessOffenderHistoryPoint(Date{}, share).cpuPercent(), 0.0) << share;
    }
    const ProcessOffenderChild child(10, 1, "a", 3.25, true, dateFromSecondsSince1970(5));
    EXPECT_EQ(child.cpuPercent(), 3.25);
    // The id is the process id, the first argument, so children are told apart by process and not
    // by name.
    EXPECT_EQ(child.id(), 10);

    const Date date = dateFromSecondsSince1970(1234.5);
    const ProcessOffenderHistoryPoint point(date, -1);
    // A point is identified by its date, so two points of one history with the same date would
    // share an id.
    EXPECT_EQ(point.id(), date);
    EXPECT_EQ(point.measuredAt(), date);
    EXPECT_EQ(point.cpuPercent(), 0.0);

    // Here both numbers are out of range at once: a count of -2 and a share of NaN each become
    // zero.
    const ProcessOffender offender("system", "System", std::nullopt, std::nullopt, 1, -2, nan,
                                   ProcessOffenderCategory::system, false, {}, {}, std::nullopt);
    EXPECT_EQ(offender.processCount(), 0);
    EXPECT_EQ(offender.cpuPercent(), 0.0);
}

TEST(ProcessOffenderSnapshot, EmptyAndTopOffender) {
    const auto& empty = ProcessOffenderSnapshot::empty;
    EXPECT_EQ(empty.state, ProcessOffenderSnapshotState::unavailable);
    EXPECT_TRUE(empty.offenders.empty());
    EXPECT_FALSE(empty.isIndexingOrSetupLikely);
    EXPECT_EQ(empty.measuredAt, Date{});
    EXPECT_EQ(empty.topOffender(), std::nullopt);

    auto offender = [](std::string id, double share) {
        return ProcessOffender(id, id, std::nullopt, std::nullopt, std::nullopt, 1, share,
                               ProcessOffenderCategory::unknown, false, {}, {}, std::nullopt);
    };
    // The larger share is deliberately placed second. The top offender is simply the first of the
    // list, so whoever builds a snapshot must have sorted it already.
    ProcessOffenderSnapshot snapshot{ProcessOffenderSnapshotState::ready,
                                     {offender("process:a", 3), offender("process:b", 9)},
                                     false,
                                     dateFromSecondsSince1970(1)};
    ASSERT_TRUE(snapshot.topOffender().has_value());
    EXPECT_EQ(snapshot.topOffender()->id(), "process:a");
    EXPECT_NE(snapshot, empty);
}

TEST(ProcessOffenderConfiguration, ConstructionAppliesItsClamps) {
    // Lower bounds differ by field: the processor, offender and child counts rise to 1, the
    // history count to 2, and the minimum share and indexing threshold to 0. The NaN minimum also
    // becomes 0. The excluded process id is taken as it is.
    const ProcessOffenderConfiguration clamped(0, 7, std::nullopt, nan, 0, -4, 0, 1, -1, std::nullopt);
    EXPECT_EQ(clamped.processorCount(), 1);
    EXPECT_EQ(clamped.excludedProcessIdentifier(), 7);
    EXPECT_EQ(clamped.minimumVisibleCPUPercent(), 0.0);
    EXPECT_EQ(clamped.preferredMinimumOffenderCount(), 1);
    EXPECT_EQ(clamped.maximumOffenderCount(), 1);
    EXPECT_EQ(clamped.maximumChildCount(), 1);
    EXPECT_EQ(clamped.maximumHistoryCount(), 2);
    EXPECT_EQ(clamped.indexingCPUThresholdPercent(), 0.0);

    // Values already in range pass through unchanged, and the maximum offender count has no upper
    // bound below the largest integer.
    const ProcessOffenderConfiguration kept(8, 7, "app.torrivane", 0.5, 3, std::numeric_limits<int>::max(), 12, 48, 1.0,
                                            "bundle:com.example");
    EXPECT_EQ(kept.processorCount(), 8);
    EXPECT_EQ(kept.maximumOffenderCount(), std::numeric_limits<int>::max());
    EXPECT_EQ(kept.maximumHistoryCount(), 48);
    EXPECT_EQ(kept.pinnedOffenderID(), "bundle:com.example");
    EXPECT_EQ(kept, kept);
    EXPECT_NE(kept, clamped);
}

} // namespace
} // namespace torrivane
