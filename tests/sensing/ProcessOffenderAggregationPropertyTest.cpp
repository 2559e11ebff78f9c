// The aggregation against a plain reading of its rules, written the slow way
// (every comparison through the collator, every list copied), on random
// samples full of ties: equal shares, names equal but for letter case,
// processes listed twice, reused ids, pinned and excluded consumers. The
// result must be the same to the last bit, with and without classifications
// kept between samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessOffenderTestSupport.h"
#include "base/UnicodeText.h"
#include "sensing/ProcessClassificationCache.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace torrivane {
namespace {

using testing::processReading;
using Result = ProcessOffenderAggregator::Result;
using History = ProcessOffenderAggregator::HistoryByOffenderID;
using Readings = ProcessOffenderAggregator::ReadingsByPID;

// One process that did work since the previous sample, with its share as a percentage of the whole
// machine and not of one processor.
struct ReferenceDelta {
    ProcessCPUReading reading;
    double share;
};

// Processes that share an identity id. Identity and category come from the first member met; later
// members only add their deltas, so the order of the readings can decide the display name.
struct ReferenceGroup {
    ProcessOffenderAggregator::GroupIdentity identity;
    ProcessOffenderCategory category;
    std::vector<ReferenceDelta> deltas;
};

// Names that differ only in letter case, such as "alpha" and "ALPHA", come before each other in
// neither direction. The stable sorts then keep them in their input order.
bool nameBefore(const std::string& left, const std::string& right) {
    return localizedCaseInsensitiveCompare(left, right) < 0;
}

// The history is taken by value, so points can be added here without touching the caller's copy.
// Readings become shares, shares become groups, groups become offenders sorted by share, and a
// selection of those becomes the visible list.
Result referenceAggregate(const ProcessOffenderConfiguration& configuration, const Readings& previous,
                          const std::vector<ProcessCPUReading>& current, History history, Date now) {
    std::vector<ReferenceGroup> groups;
    std::set<std::int32_t> seen;
    for (const auto& reading : current) {
        // The id is marked as seen before the other checks, so a second listing is dropped even
        // when the first one is then skipped for another reason.
        if (!seen.insert(reading.processIdentifier).second) {
            continue; // listed twice: the first reading counts
        }
        // The test that an excluded bundle is set is needed because two empty optionals compare
        // equal. Without it, having no excluded bundle would exclude each process that has no
        // bundle.
        if (reading.processIdentifier == configuration.excludedProcessIdentifier() ||
            (configuration.excludedBundleIdentifier() &&
             reading.appBundleIdentifier == configuration.excludedBundleIdentifier())) {
            continue;
        }
        const auto before = previous.find(reading.processIdentifier);
        // A reading is comparable only with an earlier one of the same process. Two unknown start
        // times count as equal. A counter that went back is skipped, as the unsigned subtraction
        // below would wrap to a huge number.
        if (before == previous.end() || before->second.startedAt != reading.startedAt ||
            reading.cumulativeCPUTimeNanoseconds < before->second.cumulativeCPUTimeNanoseconds) {
            continue;
        }
        const double elapsed = (reading.measuredAt - before->second.measuredAt).count();
        // Written as a negation so that an elapsed time that is not a number is skipped along with
        // zero and negative ones.
        if (!(elapsed > 0) || reading.cumulativeCPUTimeNanoseconds == before->second.cumulativeCPUTimeNanoseconds) {
            continue;
        }
        // For example, 20,000,000 ns of work in 2 s on 4 processors is 0.01 of one processor, or 1
        // percent, and so 0.25 percent of the machine. Regrouping these operations could change
        // the last bit, and the results are compared exactly.
        const double share =
            static_cast<double>(reading.cumulativeCPUTimeNanoseconds - before->second.cumulativeCPUTimeNanoseconds) /
            (elapsed * 1'000'000'000.0) * 100.0 / configuration.processorCount();
        const ProcessOffenderCategory category = ProcessOffenderAggregator::category(reading);
        const auto identity = ProcessOffenderAggregator::groupIdentity(reading, category);
        // A linear search keeps the groups in the order in which they were first met, which later
        // settles ties between offenders.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ReferenceGroup& known) { return known.identity.id == identity.id; });
        if (group == groups.end()) {
            groups.push_back({identity, category, {}});
            // Adding to the vector may move its elements, so the iterator is taken again.
            group = groups.end() - 1;
        }
        group->deltas.push_back({reading, share});
    }

    std::vector<ProcessOffender> offenders;
    for (auto& group : groups) {
        // The largest share comes first and equal shares go by name. The front element becomes the
        // representative process, so this order also decides which process id the offender
        // carries.
        std::stable_sort(group.deltas.begin(), group.deltas.end(), [](const auto& left, const auto& right) {
            if (left.share != right.share) {
                return left.share > right.share;
            }
            return nameBefore(left.reading.name, right.reading.name);
        });
        double total = 0;
        // Summed in sorted order on purpose: adding doubles in another order can give another last
        // bit.
        for (const auto& delta : group.deltas) {
            total += delta.share;
        }
        total = std::max(total, 0.0);
        std::vector<ProcessOffenderChild> children;
        for (const auto& delta : group.deltas) {
            // Only the list of children is cut. The total and the process count still cover the
            // whole group.
            if (children.size() < static_cast<std::size_t>(configuration.maximumChildCount())) {
                children.emplace_back(delta.reading.processIdentifier, delta.reading.parentProcessIdentifier,
                                      delta.reading.name, delta.share, delta.reading.isSystemProcess,
                                      delta.reading.startedAt);
            }
        }
        auto& points = history[group.identity.id];
        points.emplace_back(now, total);
        // The oldest points go first. This is a loop because the limit may be lower than in the
        // sample before, so several points may have to go at once.
        while (points.size() > static_cast<std::size_t>(configuration.maximumHistoryCount())) {
            points.erase(points.begin());
        }
        const ProcessCPUReading& representative = group.deltas.front().reading;
        // Whether the system flag forbids termination is decided by the representative alone, not
        // by the other members of the group.
        const bool terminable = !isBackgroundWork(group.category) &&
                                (group.identity.bundleIdentifier || group.identity.appBundlePath) &&
                                !representative.isSystemProcess;
        std::optional<Date> startedAt;
        for (const auto& delta : group.deltas) {
            // Takes the earliest known start. Members without one are passed over, and the result
            // stays empty if no member has one.
            if (delta.reading.startedAt && (!startedAt || *delta.reading.startedAt < *startedAt)) {
                startedAt = delta.reading.startedAt;
            }
        }
        offenders.emplace_back(group.identity.id, group.identity.displayName, group.identity.bundleIdentifier,
                               group.identity.appBundlePath, representative.processIdentifier,
                               static_cast<int>(group.deltas.size()), total, group.category, terminable, children,
                               points, startedAt);
    }
    std::stable_sort(offenders.begin(), offenders.end(), [](const auto& left, const auto& right) {
        if (left.cpuPercent() != right.cpuPercent()) {
            return left.cpuPercent() > right.cpuPercent();
        }
        return nameBefore(left.displayName(), right.displayName());
    });

    std::vector<ProcessOffender> candidates;
    // Three passes feed this list: offenders over the threshold, the first few whatever their
    // share, and the pinned one. The check by id keeps an offender that qualifies twice from being
    // listed twice.
    auto addCandidate = [&](const ProcessOffender& offender) {
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&](const ProcessOffender& known) { return known.id() == offender.id(); })) {
            candidates.push_back(offender);
        }
    };
    for (const auto& offender : offenders) {
        if (offender.cpuPercent() >= configuration.minimumVisibleCPUPercent()) {
            addCandidate(offender);
        }
    }
    for (std::size_t index = 0; index < offenders.size(); ++index) {
        // With a preferred minimum of 3 and one offender over the threshold, the second and third
        // are added as well.
        if (index < static_cast<std::size_t>(configuration.preferredMinimumOffenderCount())) {
            addCandidate(offenders[index]);
        }
    }
    std::optional<ProcessOffender> pinned;
    for (const auto& offender : offenders) {
        // A string never equals an empty optional, so without a pinned id nothing is pinned.
        if (!pinned && offender.id() == configuration.pinnedOffenderID()) {
            pinned = offender;
            addCandidate(offender);
        }
    }
    // Names need no second comparison: candidates were added in the order of the sorted offenders,
    // and a stable sort keeps that order among equal shares.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& left, const auto& right) { return left.cpuPercent() > right.cpuPercent(); });
    const auto maximum = static_cast<std::size_t>(configuration.maximumOffenderCount());
    while (candidates.size() > maximum) {
        candidates.pop_back();
    }
    // A pinned offender that was cut off takes the last place. With a maximum of 2 and shares of
    // 5, 4 and a pinned 1, the cut leaves 5 and 4, then 4 makes way and the result is 5 and 1.
    if (pinned && std::none_of(candidates.begin(), candidates.end(),
                               [&](const ProcessOffender& known) { return known.id() == pinned->id(); })) {
        if (candidates.size() == maximum) {
            candidates.pop_back();
        }
        candidates.push_back(*pinned);
    }

    Result result;
    for (const auto& [id, points] : history) {
        const bool visible = std::any_of(candidates.begin(), candidates.end(),
                                         [&](const ProcessOffender& offender) { return offender.id() == id; });
        // Offenders of this sample have just received a point dated now, so their history stays
        // even when they are not visible. The check for an empty list must come first, because
        // back() needs an element.
        if (visible || (!points.empty() && points.back().measuredAt() == now)) {
            result.historyByOffenderID.emplace(id, points);
        }
    }
    result.visibleOffenders = std::move(candidates);
    // Looks at all offenders, not just the visible ones, so indexing is noticed even when its
    // offender was cut from the list.
    result.isIndexingOrSetupLikely = std::any_of(offenders.begin(), offenders.end(), [&](const auto& offender) {
        return offender.category() == ProcessOffenderCategory::indexingOrSetup &&
               offender.cpuPercent() >= configuration.indexingCPUThresholdPercent();
    });
    return result;
}

// Random machines whose processes run, idle, end, start, rename themselves
// and reuse ids from one sample to the next.
class RandomMachine {
public:
    // The seed fixes the whole run, so the seed printed with a failure repeats it when built with
    // the same standard library.
    explicit RandomMachine(std::uint32_t seed) : random_(seed) {}

    // The count must be at least 1, since 0 - 1 would wrap to the largest value.
    std::size_t below(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }
    // Returns a reference into the list, which must not be empty and must outlive the use of the
    // result.
    template <typename List> const auto& pick(const List& list) { return list[below(std::size(list))]; }

    ProcessCPUReading newProcess(std::int32_t pid) {
        // Some names differ only in letter case or accents to strain the name order, and others
        // fall into particular categories so that groups of several kinds appear.
        static const char* const names[] = {"alpha",    "Alpha",         "ALPHA",       "beta",     "Beta",
                                            "école",    "ÉCOLE",         "ecole",       "Ωmega",    "node",
                                            "Helper",   "Chrome Helper", "mds_stores",  "mdworker", "softwareupdated",
                                            "installd", "trustd",        "kernel_task", "launchd",  "backupd",
                                            "Backupd",  "worker 2",      "worker 10",   "Zeta"};
        ProcessCPUReading reading = processReading(pid, pick(names));
        reading.parentProcessIdentifier = static_cast<std::int32_t>(below(5));
        reading.isSystemProcess = chance(0.25);
        if (chance(0.5)) {
            // Two identifiers differ only in letter case, and "app.torrivane" is the one that a
            // configuration may exclude.
            static const char* const bundles[] = {"com.example.notes", "com.example.Notes", "com.google.Chrome",
                                                  "app.torrivane", "com.microsoft.VSCode"};
            static const char* const displays[] = {"Notes", "notes", "Chrome", "Code", "Ωmega"};
            reading.appBundleIdentifier = pick(bundles);
            reading.appBundlePath = chance(0.8) ? std::optional<std::string>("/Applications/X.app") : std::nullopt;
            reading.appDisplayName = chance(0.7) ? std::optional<std::string>(pick(displays)) : std::nullopt;
        }
        if (chance(0.1)) {
            reading.startedAt.reset();
        } else {
            reading.startedAt = dateFromSecondsSince1970(static_cast<double>(900 + below(200)));
        }
        reading.cumulativeCPUTimeNanoseconds = 1'000'000'000ull * below(4);
        return reading;
    }

    // The next sample of `list`, taken at `now`.
    void advance(std::vector<ProcessCPUReading>& list, Date now) {
        // The sample is built in a second list, so ended processes are simply not copied over.
        std::vector<ProcessCPUReading> next;
        for (auto reading : list) {
            if (chance(0.05)) {
                continue; // ended
            }
            if (chance(0.05)) {
                reading = newProcess(reading.processIdentifier); // id reused or process changed
            }
            // Ticks of 10 ms make many equal shares; now and then a counter goes back.
            const std::uint64_t ticks = below(4);
            reading.cumulativeCPUTimeNanoseconds += 10'000'000ull * ticks;
            // The guard keeps the unsigned counter from wrapping below zero.
            if (chance(0.02) && reading.cumulativeCPUTimeNanoseconds >= 20'000'000) {
                reading.cumulativeCPUTimeNanoseconds -= 20'000'000;
            }
            reading.measuredAt = now;
            next.push_back(reading);
            if (chance(0.03)) {
                next.push_back(next.back()); // listed twice
                // The second listing gets one tick more than the first, so an aggregation that
                // used the wrong one would usually show another share.
                next.back().cumulativeCPUTimeNanoseconds += 10'000'000;
            }
        }
        for (std::size_t added = below(6); added > 0; --added) {
            // New processes take fresh ids; reuse of an id comes only from the replacement above.
            next.push_back(newProcess(nextPID++));
            next.back().measuredAt = now;
        }
        if (chance(0.1)) {
            // A changed order matters because ties and the identity of a group depend on which
            // reading comes first.
            std::shuffle(next.begin(), next.end(), random_);
        }
        list = std::move(next);
    }

    ProcessOffenderConfiguration configuration(const std::vector<ProcessCPUReading>& list) {
        constexpr int largest = std::numeric_limits<int>::max();
        // Repeated entries raise the odds: no minimum is drawn in 2 of 5 cases, and the largest
        // maximum below in 2 of 6.
        static const double minimums[] = {0, 0, 0.5, 1, 3};
        static const int maximums[] = {1, 2, 3, 5, largest, largest};
        static const int childCounts[] = {1, 2, 12};
        static const int historyCounts[] = {2, 3, 48};
        static const double thresholds[] = {0, 0.5, 1};
        static const char* const pins[] = {"bundle:com.example.notes", "process:alpha", "system",
                                           "background:spotlight-indexing", "process:none"};
        // Ids start at 1, so -1 excludes nobody. The check for an empty list keeps pick from being
        // called on it.
        const std::int32_t excludedPID = chance(0.3) && !list.empty() ? pick(list).processIdentifier : std::int32_t{-1};
        // The processor count runs from 1 to 8, so the division by it is never by zero.
        return ProcessOffenderConfiguration(static_cast<int>(1 + below(8)), excludedPID,
                                            chance(0.5) ? std::optional<std::string>("app.torrivane") : std::nullopt,
                                            pick(minimums), static_cast<int>(1 + below(4)), pick(maximums),
                                            pick(childCounts), pick(historyCounts), pick(thresholds),
                                            chance(0.6) ? std::optional<std::string>(pick(pins)) : std::nullopt);
    }

    std::int32_t nextPID = 1;

private:
    // All draws share this generator, so adding or removing one shifts everything drawn after it.
    std::mt19937 random_;
};

// The result with every date that is not a number replaced by one far in the
// past, so that two results compare equal when they agree (NaN equals nothing).
Result comparable(Result result) {
    auto date = [](Date when) {
        // The replacement lies 1,000,000,000 seconds before the epoch. The samples are dated from
        // 0 upwards, so it cannot be mistaken for a real point.
        return std::isnan(when.time_since_epoch().count()) ? Date{} - Date::duration(1e9) : when;
    };
    auto points = [&](const std::vector<ProcessOffenderHistoryPoint>& list) {
        std::vector<ProcessOffenderHistoryPoint> replaced;
        for (const auto& point : list) {
            replaced.emplace_back(date(point.measuredAt()), point.cpuPercent());
        }
        return replaced;
    };
    for (auto& offender : result.visibleOffenders) {
        // Built anew with the same values except for the history, whose dates go through the
        // replacement above.
        offender = ProcessOffender(offender.id(), offender.displayName(), offender.bundleIdentifier(),
                                   offender.appBundlePath(), offender.representativeProcessIdentifier(),
                                   offender.processCount(), offender.cpuPercent(), offender.category(),
                                   offender.canTerminateApplication(), offender.children(), points(offender.history()),
                                   offender.startedAt());
    }
    for (auto& [id, list] : result.historyByOffenderID) {
        list = points(list);
    }
    return result;
}

// Each of the 40 seeds runs 12 samples, and each sample is worked out three ways: by the
// reference, by the aggregator alone, and by the aggregator with kept classifications. History and
// cache carry over within a seed, so errors that need several samples to build up can show.
TEST(ProcessOffenderAggregation, GivesWhatThePlainRulesGiveOnRandomSamples) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        RandomMachine machine(seed);
        std::vector<ProcessCPUReading> list;
        for (std::size_t count = 5 + machine.below(60); count > 0; --count) {
            list.push_back(machine.newProcess(machine.nextPID++));
        }
        ProcessClassificationCache classifications;
        History history;
        // A history whose last point is this moment stays, and an empty one goes.
        history["process:same-moment"] = {ProcessOffenderHistoryPoint(dateFromSecondsSince1970(2), 1)};
        history["process:empty"] = {};
        double seconds = 0;
        // Stamps the starting list with time 0, so that the first compared sample has an earlier
        // date to measure from.
        machine.advance(list, dateFromSecondsSince1970(seconds));
        for (int sample = 0; sample < 12; ++sample) {
            Readings previous;
            for (const auto& reading : list) {
                // try_emplace keeps the first of two readings with the same id, which is the same
                // rule that the aggregation follows for the current list.
                previous.try_emplace(reading.processIdentifier, reading);
            }
            classifications.retain(previous);       // as the engine keeps them
            seconds += machine.chance(0.1) ? 0 : 2; // a sample at the same moment compares nothing
            machine.advance(list, dateFromSecondsSince1970(seconds));
            // Now and then a sample whose own date is not a number: no list
            // is current then, only the visible ones are kept.
            const Date now =
                dateFromSecondsSince1970(machine.chance(0.08) ? std::numeric_limits<double>::quiet_NaN() : seconds);
            // Drawn anew for each sample, so limits and pins change while the history lives on.
            const ProcessOffenderConfiguration configuration = machine.configuration(list);

            const Result expected = comparable(referenceAggregate(configuration, previous, list, history, now));
            const Result fresh =
                comparable(ProcessOffenderAggregator(configuration, previous, list, history, now).aggregate());
            // A copy of the history is handed over, because the original must stay whole until the
            // comparisons are done.
            Result kept = ProcessOffenderAggregator(configuration, previous, list, history, now, &classifications)
                              .aggregate(History(history));
            // Works on a copy, so the result carried into the next sample keeps its real dates,
            // including those that are not numbers.
            const Result keptComparable = comparable(kept);
            for (const Result* result : {&fresh, &keptComparable}) {
                const char* const way = result == &fresh ? "classified afresh" : "classifications kept";
                EXPECT_EQ(result->visibleOffenders, expected.visibleOffenders)
                    << way << ", seed " << seed << ", sample " << sample;
                EXPECT_EQ(result->historyByOffenderID, expected.historyByOffenderID)
                    << way << ", seed " << seed << ", sample " << sample;
                EXPECT_EQ(result->isIndexingOrSetupLikely, expected.isIndexingOrSetupLikely)
                    << way << ", seed " << seed << ", sample " << sample;
            }
            if (::testing::Test::HasFailure()) {
                return; // one failing sample tells enough
            }
            // Only the result with kept classifications is carried on; the checks above have just
            // found it equal to the other two.
            history = std::move(kept.historyByOffenderID);
        }
    }
}

} // namespace
} // namespace torrivane
