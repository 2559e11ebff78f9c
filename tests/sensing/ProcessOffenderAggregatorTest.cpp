/*
 * Feeds pairs of CPU readings to the aggregator and checks the ranked consumers, histories and
 * indexing flag that come out. The fixture's add() fills both samples at once, and aggregate()
 * then runs the whole calculation over them. Tests of a single step instead build their own inputs
 * and call delta(), visibleOffenders() or one of the static helpers directly. Table-driven cases
 * vary one condition at a time and print their label on failure. The fixture's data must be
 * complete before aggregate() is called, and a test may change it and call again.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessOffenderTestSupport.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace torrivane {
namespace {

using testing::asSystem;
using testing::coordinatorConfiguration;
using testing::inBundle;
using testing::processReading;

// The one-second gap keeps the arithmetic simple: a share in percent is the counter's growth
// divided by 10 000 000. Changing either date changes the shares expected by the fixture's tests.
constexpr double previousSeconds = 100;
constexpr double currentSeconds = 101;

// Two samples one second apart; on one processor 1% is 10 000 000 ns.
class Aggregation : public ::testing::Test {
protected:
    // The process at `percent` of one processor since the previous sample.
    void add(ProcessCPUReading reading, double percent) {
        // The reading is taken by value, so one object can serve for both samples: it is stored as
        // the previous reading first, then moved forward in time and stored as the current one.
        // Its start time stays equal in both, which delta() needs to treat them as the same
        // process.
        reading.measuredAt = dateFromSecondsSince1970(previousSeconds);
        reading.cumulativeCPUTimeNanoseconds = 5'000'000'000;
        // Keyed by process id, so adding the same id twice would replace the earlier reading here
        // while leaving two entries in the current list. The duplicate test therefore adds its
        // second entry by hand.
        previous[reading.processIdentifier] = reading;
        reading.measuredAt = dateFromSecondsSince1970(currentSeconds);
        // Rounding before the cast keeps fractions of a percent exact in whole nanoseconds: 0.25
        // becomes 2 500 000, and a product that lands just below a whole number is not cut down by
        // one.
        reading.cumulativeCPUTimeNanoseconds += static_cast<std::uint64_t>(std::llround(percent * 10'000'000.0));
        current.push_back(reading);
    }

    ProcessOffenderAggregator aggregator(const ProcessOffenderConfiguration& configuration) const {
        return ProcessOffenderAggregator(configuration, previous, current, history, now);
    }

    ProcessOffenderAggregator::Result
    aggregate(const ProcessOffenderConfiguration& configuration = coordinatorConfiguration()) const {
        return aggregator(configuration).aggregate();
    }

    // Readings of the earlier sample by process id. A current reading without an entry here has
    // nothing to be compared with and gives no share.
    ProcessOffenderAggregator::ReadingsByPID previous;
    // Order matters: it decides which of two entries with one id counts, and how children with
    // equal share and name are arranged.
    std::vector<ProcessCPUReading> current;
    // Points from before this sample, under the consumer id such as "process:big". Empty unless a
    // test fills it, so a consumer normally ends with the single point added now.
    ProcessOffenderAggregator::HistoryByOffenderID history;
    Date now = dateFromSecondsSince1970(currentSeconds);
};

// Keeps the order of the list, so comparing the result checks ranking as well as membership.
std::vector<std::string> ids(const std::vector<ProcessOffender>& offenders) {
    std::vector<std::string> result;
    for (const auto& offender : offenders) {
        result.push_back(offender.id());
    }
    return result;
}

// One second of CPU time in two seconds is 50% of one processor, and a quarter of that, 12.5%, on
// the four given to the configuration.
TEST(ProcessDelta, ShareOfTheWholeMachine) {
    const ProcessCPUReading before = processReading(10, "worker", 5'000'000'000, 100);
    const ProcessCPUReading after = processReading(10, "worker", 6'000'000'000, 102);
    const ProcessOffenderAggregator::ReadingsByPID previous{{10, before}};
    const std::vector<ProcessCPUReading> current{after};
    const ProcessOffenderAggregator::HistoryByOffenderID history;
    const ProcessOffenderAggregator aggregator(coordinatorConfiguration(std::nullopt, 4), previous, current, history,
                                               after.measuredAt);
    const auto delta = aggregator.delta(after);
    ASSERT_TRUE(delta.has_value());
    EXPECT_EQ(delta->cpuPercent, 12.5);
    // The delta points at the reading passed in, not at the equal copy inside the current list.
    // The argument must therefore outlive the delta.
    EXPECT_EQ(delta->reading, &after);
    EXPECT_EQ(delta->category, ProcessOffenderCategory::unknown);
}

TEST(ProcessDelta, ProcessesThatCannotBeComparedOrAreExcludedGiveNone) {
    const ProcessCPUReading before =
        inBundle(processReading(10, "Notes", 5'000'000'000, 100), "com.example.notes", "Notes");
    // Starts from a comparable pair, with one second of CPU time gained in two seconds, and then
    // applies a single change. A case that gives no delta can thus be blamed on that change alone.
    auto changed = [&](auto change) {
        ProcessCPUReading after = before;
        after.cumulativeCPUTimeNanoseconds = 6'000'000'000;
        after.measuredAt = dateFromSecondsSince1970(102);
        change(after);
        return after;
    };
    struct Case {
        const char* what;
        ProcessCPUReading reading;
        bool counted;
        std::int32_t excludedPID;
        std::optional<std::string> excludedBundle;
    };
    const auto same = [](auto&) {};
    // A start time must match on both sides, so losing it counts as a different process just as a
    // new one does. The counter and the date must both move forward: equal values are refused too,
    // which also avoids a division by zero seconds. The NaN date needs its own case because
    // ordinary comparisons with NaN are false. An excluded process id of -1 matches none of the
    // readings, and the bundle exclusion compares letter case exactly.
    const Case cases[] = {
        {"comparable", changed(same), true, -1, std::nullopt},
        {"reused id", changed([](auto& r) { r.startedAt = dateFromSecondsSince1970(2000); }), false, -1, std::nullopt},
        {"start time lost", changed([](auto& r) { r.startedAt.reset(); }), false, -1, std::nullopt},
        {"counter went down", changed([](auto& r) { r.cumulativeCPUTimeNanoseconds = 4'000'000'000; }), false, -1,
         std::nullopt},
        {"counter did not move", changed([](auto& r) { r.cumulativeCPUTimeNanoseconds = 5'000'000'000; }), false, -1,
         std::nullopt},
        {"same date", changed([](auto& r) { r.measuredAt = dateFromSecondsSince1970(100); }), false, -1, std::nullopt},
        {"clock stepped back", changed([](auto& r) { r.measuredAt = dateFromSecondsSince1970(99); }), false, -1,
         std::nullopt},
        {"date is not a number",
         changed([](auto& r) { r.measuredAt = dateFromSecondsSince1970(std::numeric_limits<double>::quiet_NaN()); }),
         false, -1, std::nullopt},
        {"new process", changed([](auto& r) { r.processIdentifier = 11; }), false, -1, std::nullopt},
        {"excluded process", changed(same), false, 10, std::nullopt},
        {"excluded bundle", changed(same), false, -1, "com.example.notes"},
        {"excluded bundle differs in letter case", changed(same), true, -1, "com.example.Notes"},
    };
    const ProcessOffenderAggregator::ReadingsByPID previous{{10, before}};
    const ProcessOffenderAggregator::HistoryByOffenderID history;
    for (const auto& testCase : cases) {
        const std::vector<ProcessCPUReading> current{testCase.reading};
        const ProcessOffenderConfiguration configuration(1, testCase.excludedPID, testCase.excludedBundle, 0, 1, 10, 12,
                                                         48, 1.0, std::nullopt);
        const ProcessOffenderAggregator aggregator(configuration, previous, current, history,
                                                   dateFromSecondsSince1970(102));
        EXPECT_EQ(aggregator.delta(testCase.reading).has_value(), testCase.counted) << testCase.what;
    }
}

TEST_F(Aggregation, ProcessesOfOneBundleMakeOneConsumer) {
    add(inBundle(processReading(20, "Helper A"), "com.example.Notes", "Notes"), 1.0);
    add(inBundle(processReading(21, "Notes"), "com.example.Notes", "Notes"), 6.0);
    add(inBundle(processReading(22, "Helper B"), "com.example.Notes", "Notes"), 2.0);
    // Eleven more processes bring the total to 14, two above the 12 children that are listed. The
    // count and the share still cover the ones left out: 1 + 6 + 2 + 11 × 0.5 = 14.5.
    for (std::int32_t pid = 30; pid < 41; ++pid) {
        add(inBundle(processReading(pid, "Renderer"), "com.example.Notes", "Notes"), 0.5);
    }
    // The earliest start among the processes that have one.
    current[0].startedAt.reset();
    // The start time has to go from both samples. With only one side cleared, process 20 would no
    // longer match its earlier reading and the consumer would have 13 processes.
    previous[20].startedAt.reset();

    const auto result = aggregate();
    ASSERT_EQ(result.visibleOffenders.size(), 1u);
    const ProcessOffender& offender = result.visibleOffenders.front();
    EXPECT_EQ(offender.id(), "bundle:com.example.Notes");
    EXPECT_EQ(offender.displayName(), "Notes");
    EXPECT_EQ(offender.bundleIdentifier(), "com.example.Notes");
    EXPECT_EQ(offender.appBundlePath(), "/Applications/Notes.app");
    EXPECT_EQ(offender.processCount(), 14);
    EXPECT_EQ(offender.representativeProcessIdentifier(), 21);
    EXPECT_NEAR(offender.cpuPercent(), 14.5, 1e-9);
    EXPECT_EQ(offender.category(), ProcessOffenderCategory::userApplication);
    EXPECT_TRUE(offender.canTerminateApplication());
    ASSERT_EQ(offender.children().size(), 12u);
    // Children are ordered by share, 6%, 2% and 1%, not by the order in which they were added. The
    // first of them is also the representative process.
    EXPECT_EQ(offender.children()[0].processIdentifier(), 21);
    EXPECT_EQ(offender.children()[1].processIdentifier(), 22);
    EXPECT_EQ(offender.children()[2].processIdentifier(), 20);
    EXPECT_EQ(offender.children()[0].name(), "Notes");
    // Process 20 has no start time and is passed over instead of making the result empty, so the
    // earliest remaining one is that of process 21.
    EXPECT_EQ(offender.startedAt(), dateFromSecondsSince1970(1021));
    ASSERT_EQ(offender.history().size(), 1u);
    EXPECT_EQ(offender.history()[0].measuredAt(), now);
}

// The shares are chosen so that the summed groups come out in the expected order: 9, 7.5, 6, 5.25,
// 4.5 and 3. The system mark does not split a background group: "softwareupdated" has it,
// "installd" does not, and both land in software update. System processes that match no background
// group share the one "system" consumer.
TEST_F(Aggregation, GroupsByBackgroundKeySystemAndProcessName) {
    add(processReading(1, "Backup"), 8.0);
    add(processReading(2, "backup"), 1.0);
    add(asSystem(processReading(3, "softwareupdated")), 7.0);
    add(processReading(4, "installd"), 0.5);
    add(asSystem(processReading(5, "trustd")), 6.0);
    add(processReading(6, "mds_stores"), 5.0);
    add(processReading(7, "mdworker"), 0.25);
    add(asSystem(processReading(8, "kernel_task")), 4.0);
    add(asSystem(processReading(9, "launchd")), 0.5);
    // No third value is given for the bundle, and the consumer still gets a display name, the same
    // as its process name.
    add(inBundle(processReading(10, "Safari"), "com.apple.Safari", std::nullopt), 3.0);

    const auto result = aggregate();
    struct Expected {
        std::string id;
        std::string displayName;
        int processCount;
        ProcessOffenderCategory category;
    };
    // "Backup" and "backup" merge because the id is in lower case, while the display name keeps
    // the capital letter of the 8% process.
    const Expected expected[] = {
        {"process:backup", "Backup", 2, ProcessOffenderCategory::unknown},
        {"background:software-update", "Software Update", 2, ProcessOffenderCategory::backgroundSystem},
        {"background:security", "Security checks", 1, ProcessOffenderCategory::backgroundSystem},
        {"background:spotlight-indexing", "Spotlight indexing", 2, ProcessOffenderCategory::indexingOrSetup},
        {"system", "System", 2, ProcessOffenderCategory::system},
        {"bundle:com.apple.Safari", "Safari", 1, ProcessOffenderCategory::browserWorkload},
    };
    ASSERT_EQ(result.visibleOffenders.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const auto& offender = result.visibleOffenders[index];
        EXPECT_EQ(offender.id(), expected[index].id);
        EXPECT_EQ(offender.displayName(), expected[index].displayName) << expected[index].id;
        EXPECT_EQ(offender.processCount(), expected[index].processCount) << expected[index].id;
        EXPECT_EQ(offender.category(), expected[index].category) << expected[index].id;
        // Only an application bundle can be quit.
        EXPECT_EQ(offender.canTerminateApplication(), index == 5) << expected[index].id;
        if (index != 5) {
            EXPECT_EQ(offender.bundleIdentifier(), std::nullopt);
            EXPECT_EQ(offender.appBundlePath(), std::nullopt);
        }
    }
}

// Known names are matched whatever their letter case, and a name without a translation comes back
// unchanged.
TEST(ProcessOffenderAggregatorSteps, BackgroundDisplayNameAndTermination) {
    EXPECT_EQ(ProcessOffenderAggregator::backgroundDisplayName("SoftwareUpdate"), "Software Update");
    EXPECT_EQ(ProcessOffenderAggregator::backgroundDisplayName("TrustD"), "Security checks");
    EXPECT_EQ(ProcessOffenderAggregator::backgroundDisplayName("Mds"), "Mds");

    const ProcessCPUReading user = processReading(1, "Notes");
    const ProcessCPUReading system = asSystem(processReading(2, "Notes"));
    // The id starts with "bundle:" in all groups made here, even those without an identifier or a
    // path. The "neither" case thereby shows that the id alone does not make a group terminable.
    auto group = [](ProcessOffenderCategory category, bool bundle, bool path) {
        ProcessOffenderAggregator::Group made;
        made.id = "bundle:x";
        made.category = category;
        if (bundle) {
            made.bundleIdentifier = "com.example.notes";
        }
        if (path) {
            made.appBundlePath = "/Applications/Notes.app";
        }
        return made;
    };
    using Delta = ProcessOffenderAggregator::ProcessDelta;
    // Deltas hold pointers, so the two readings above must stay alive while the cases run. Both
    // deltas carry the user application category, which leaves the system mark on the reading as
    // the only reason for the second to be refused.
    const Delta userDelta{&user, 1, ProcessOffenderCategory::userApplication};
    const Delta systemDelta{&system, 1, ProcessOffenderCategory::userApplication};
    struct Case {
        const char* what;
        ProcessOffenderAggregator::Group group;
        std::optional<Delta> representative;
        bool terminable;
    };
    // Three conditions must hold together: an identifier or a path, a representative that is not a
    // system process, and a category outside indexing, background and system. An unknown category
    // does not prevent termination when a bundle is present.
    const Case cases[] = {
        {"application", group(ProcessOffenderCategory::userApplication, true, true), userDelta, true},
        {"path only", group(ProcessOffenderCategory::developerWorkload, false, true), userDelta, true},
        {"identifier only", group(ProcessOffenderCategory::browserWorkload, true, false), userDelta, true},
        {"neither", group(ProcessOffenderCategory::userApplication, false, false), userDelta, false},
        {"no representative", group(ProcessOffenderCategory::userApplication, true, true), std::nullopt, false},
        {"system representative", group(ProcessOffenderCategory::userApplication, true, true), systemDelta, false},
        {"indexing", group(ProcessOffenderCategory::indexingOrSetup, true, true), userDelta, false},
        {"background", group(ProcessOffenderCategory::backgroundSystem, true, true), userDelta, false},
        {"system", group(ProcessOffenderCategory::system, true, true), userDelta, false},
        {"unknown with a bundle", group(ProcessOffenderCategory::unknown, true, true), userDelta, true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ProcessOffenderAggregator::canTerminateApplication(testCase.group, testCase.representative),
                  testCase.terminable)
            << testCase.what;
    }
}

// The four equal consumers are added out of order, so neither the order of arrival nor byte order
// gives the expected result. Their shares come from identical counters and are exactly equal,
// which is what makes the name decide.
TEST_F(Aggregation, EqualSharesOrderByNameIgnoringLetterCase) {
    add(processReading(1, "seven"), 7.0);
    add(processReading(2, "beta"), 5.0);
    add(processReading(3, "Alpha"), 5.0);
    add(processReading(4, "Gamma"), 5.0); // before "beta" in byte order
    add(processReading(5, "delta"), 5.0);
    EXPECT_EQ(
        ids(aggregate().visibleOffenders),
        (std::vector<std::string>{"process:seven", "process:alpha", "process:beta", "process:delta", "process:gamma"}));
}

// "a-helper" and "A-helper" tie on both share and name once letter case is ignored, so process 2
// stays ahead of process 3 only if sorting preserves the order of equal elements. "C-helper" comes
// last, although byte order would put it before "b-helper".
TEST_F(Aggregation, EqualChildrenOrderByNameThenKeepProcessListOrder) {
    const auto app = [](std::int32_t pid, std::string name) {
        return inBundle(processReading(pid, std::move(name)), "com.example.app", "App");
    };
    add(app(1, "b-helper"), 2.0);
    add(app(2, "a-helper"), 2.0);
    add(app(3, "A-helper"), 2.0);
    add(app(4, "main"), 3.0);
    add(app(5, "C-helper"), 2.0);
    const auto result = aggregate();
    ASSERT_EQ(result.visibleOffenders.size(), 1u);
    std::vector<std::int32_t> order;
    for (const auto& child : result.visibleOffenders[0].children()) {
        order.push_back(child.processIdentifier());
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{4, 2, 3, 1, 5}));
}

TEST(ProcessOffenderAggregatorSteps, VisibleConsumers) {
    auto offender = [](std::string id, double share) {
        return ProcessOffender(id, id, std::nullopt, std::nullopt, std::nullopt, 1, share,
                               ProcessOffenderCategory::unknown, false, {}, {}, std::nullopt);
    };
    // Already in descending order, as the selection step expects to receive it. With a minimum of
    // 3.0 only "ten" and "four" qualify by share.
    const std::vector<ProcessOffender> sorted{offender("ten", 10), offender("four", 4), offender("two", 2.5),
                                              offender("pinned", 0.2)};
    constexpr int largest = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        double minimum;
        int preferred;
        int maximum;
        std::optional<std::string> pinned;
        std::vector<std::string> expected;
    };
    // A pinned consumer is shown even below the minimum, but never pushes the list past its
    // maximum: at a maximum of 2, "ten, four" becomes "ten, pinned". The preferred count fills the
    // list regardless of share, so with a minimum of 100 and a count of 3 the first three still
    // appear. The largest integer stands for no limit, and adding to it would overflow.
    const Case cases[] = {
        {"pinned replaces the last at the maximum", 3.0, 1, 2, "pinned", {"ten", "pinned"}},
        {"pinned appended below the maximum", 3.0, 1, 3, "pinned", {"ten", "four", "pinned"}},
        {"pinned and the largest maximum", 3.0, 1, largest, "pinned", {"ten", "four", "pinned"}},
        {"everything with the largest maximum", 0, 1, largest, "pinned", {"ten", "four", "two", "pinned"}},
        {"pinned already visible", 3.0, 1, 2, "four", {"ten", "four"}},
        {"pinned id not listed", 3.0, 1, 2, "gone", {"ten", "four"}},
        {"pinned id must match exactly", 3.0, 1, 2, "Pinned", {"ten", "four"}},
        {"only the pinned one fits", 3.0, 1, 1, "pinned", {"pinned"}},
        {"preferred count whatever the share", 100, 3, largest, std::nullopt, {"ten", "four", "two"}},
        {"preferred count above the list", 100, largest, largest, std::nullopt, {"ten", "four", "two", "pinned"}},
    };
    // Left empty because the selection works on the list passed to it, not on the readings.
    const ProcessOffenderAggregator::ReadingsByPID previous;
    const std::vector<ProcessCPUReading> current;
    const ProcessOffenderAggregator::HistoryByOffenderID history;
    for (const auto& testCase : cases) {
        const ProcessOffenderConfiguration configuration(1, -1, std::nullopt, testCase.minimum, testCase.preferred,
                                                         testCase.maximum, 12, 48, 1.0, testCase.pinned);
        const ProcessOffenderAggregator aggregator(configuration, previous, current, history, Date{});
        EXPECT_EQ(ids(aggregator.visibleOffenders(sorted)), testCase.expected) << testCase.what;
    }

    // A list that names an id twice shows it once.
    const ProcessOffenderAggregator aggregator(coordinatorConfiguration("same"), previous, current, history, Date{});
    EXPECT_EQ(ids(aggregator.visibleOffenders({offender("same", 3), offender("same", 1)})),
              (std::vector<std::string>{"same"}));
}

// Whether a history stays depends on its newest point. "process:same-moment" has no running
// process but already holds a point dated now and is kept, while "process:gone" ends one second
// earlier and is dropped. Visibility plays no part, otherwise a consumer would lose its curve
// whenever it slipped out of the list.
TEST_F(Aggregation, HistoriesOfAbsentConsumersAreDroppedAndInvisibleOnesKept) {
    const Date earlier = dateFromSecondsSince1970(previousSeconds);
    history["process:big"] = {ProcessOffenderHistoryPoint(earlier, 9)};
    history["process:gone"] = {ProcessOffenderHistoryPoint(earlier, 3)};
    history["process:same-moment"] = {ProcessOffenderHistoryPoint(now, 3)};
    add(processReading(1, "big"), 9.0);
    add(processReading(2, "small"), 1.0);

    // Both the preferred and the maximum count are 1, which hides "small" although its share is
    // above the minimum of 0.
    const auto result =
        aggregate(ProcessOffenderConfiguration(1, -1, std::nullopt, 0, 1, 1, 12, 48, 1.0, std::nullopt));
    EXPECT_EQ(ids(result.visibleOffenders), (std::vector<std::string>{"process:big"}));
    ASSERT_EQ(result.visibleOffenders[0].history().size(), 2u);
    EXPECT_EQ(result.visibleOffenders[0].history()[0].measuredAt(), earlier);
    EXPECT_EQ(result.historyByOffenderID.size(), 3u);
    EXPECT_TRUE(result.historyByOffenderID.contains("process:small")); // not visible, but sampled now
    EXPECT_TRUE(result.historyByOffenderID.contains("process:same-moment"));
    EXPECT_FALSE(result.historyByOffenderID.contains("process:gone"));
}

// The flag looks at the sum over the indexing processes, before the list is shortened. Notes at
// 20% takes the only visible place throughout.
TEST_F(Aggregation, IndexingFlagAtTheThresholdEvenWhenNotVisible) {
    add(inBundle(processReading(1, "Notes"), "com.example.notes", "Notes"), 20.0);
    add(processReading(2, "mds_stores"), 0.5);
    add(processReading(3, "mdworker"), 0.4);
    const ProcessOffenderConfiguration onlyTop(1, -1, std::nullopt, 0, 1, 1, 12, 48, 1.0, std::nullopt);
    EXPECT_FALSE(aggregate(onlyTop).isIndexingOrSetupLikely); // 0.9 below 1.0

    // Entry 2 is "mdworker"; 1 000 000 ns in one second is 0.1%, which lifts it from 0.4% to 0.5%.
    // The sum then equals the threshold, and equality is enough.
    current[2].cumulativeCPUTimeNanoseconds += 1'000'000; // 0.5 + 0.5 = 1.0
    const auto result = aggregate(onlyTop);
    EXPECT_TRUE(result.isIndexingOrSetupLikely);
    EXPECT_EQ(ids(result.visibleOffenders), (std::vector<std::string>{"bundle:com.example.notes"}));
}

TEST_F(Aggregation, ProcessIdListedTwiceCountsOnce) {
    add(processReading(1, "twice"), 4.0);
    // The standard allows appending a vector's own element, even when the vector has to grow.
    current.push_back(current.back());
    // Used instead of the first entry, this one would give 104%, and summed with it 108%. A result
    // of 4% shows that the first entry wins and the second is ignored.
    current.back().cumulativeCPUTimeNanoseconds += 1'000'000'000;
    const auto result = aggregate();
    ASSERT_EQ(result.visibleOffenders.size(), 1u);
    EXPECT_EQ(result.visibleOffenders[0].processCount(), 1);
    EXPECT_NEAR(result.visibleOffenders[0].cpuPercent(), 4.0, 1e-9);
}

} // namespace
} // namespace torrivane
