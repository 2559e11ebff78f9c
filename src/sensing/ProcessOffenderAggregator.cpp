#include "sensing/ProcessOffenderAggregator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "base/Numeric.h"
#include "base/UnicodeText.h"
#include "sensing/OpenAddressing.h"
#include "sensing/ProcessClassification.h"
#include "sensing/ProcessClassificationCache.h"

namespace torrivane {

namespace {

constexpr double nanosecondsPerSecond = 1'000'000'000.0;

// Busiest first; equal shares by name under a localized, case-insensitive
// comparison; equal in both, in their order. Shares are never NaN here
// (deltas come from finite, positive elapsed times). Names are compared
// through sort keys made once per name, and only among equal shares, where
// ticks of 10 ms make many: a comparison per pair would grow with the square
// of a long list of equals. The keys of one run are copied side by side, so
// that comparing them reads memory in order. Items are small (deltas,
// positions).
template <typename Item, typename Share, typename SortKey>
void sortBusiestFirst(std::span<Item> items, Share share, SortKey sortKey) {
    if (items.size() < 2) {
        return;
    }
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& left, const Item& right) { return share(left) > share(right); });
    std::string keys;
    std::vector<std::size_t> keyEnds;
    std::vector<std::pair<std::string_view, Item>> equals; // one run of equal shares, with keys
    for (std::size_t start = 0; start < items.size();) {
        std::size_t end = start + 1;
        while (end < items.size() && share(items[end]) == share(items[start])) {
            ++end;
        }
        if (end - start > 1) {
            keys.clear();
            keyEnds.clear();
            for (std::size_t position = start; position < end; ++position) {
                keys.append(sortKey(items[position]));
                keyEnds.push_back(keys.size());
            }
            equals.clear();
            for (std::size_t position = start, keyStart = 0; position < end; ++position) {
                const std::size_t keyEnd = keyEnds[position - start];
                equals.emplace_back(std::string_view(keys).substr(keyStart, keyEnd - keyStart), items[position]);
                keyStart = keyEnd;
            }
            std::stable_sort(equals.begin(), equals.end(),
                             [](const auto& left, const auto& right) { return left.first < right.first; });
            for (std::size_t position = start; position < end; ++position) {
                items[position] = equals[position - start].second;
            }
        }
        start = end;
    }
}

// Counts from the configuration are at least 1 but may be the largest
// integer: they only ever cap a size, never size anything.
std::size_t capped(std::size_t size, int maximum) {
    return std::min(size, static_cast<std::size_t>(maximum));
}

std::uint64_t processIdentifierValue(std::int32_t processIdentifier) {
    return static_cast<std::uint32_t>(processIdentifier);
}

std::uint64_t addressValue(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// One consumer while the pass ranks them: what it takes to order them and
// to build the visible ones, without their strings.
struct GroupRecord {
    const ProcessOffenderAggregator::GroupIdentity* identity = nullptr;
    const ProcessClassificationCache::Classification* classification = nullptr; // when classifications are kept
    ProcessOffenderCategory category = ProcessOffenderCategory::unknown;
    std::size_t idHash = 0;
    std::size_t firstDelta = 0; // in the deltas laid out group by group
    std::size_t deltaCount = 0;
    double total = 0;
};

// The deltas laid out group by group, each group's in process-list order;
// sets each group's first delta.
std::vector<ProcessOffenderAggregator::ProcessDelta>
groupedByGroup(std::vector<GroupRecord>& groups, const std::vector<ProcessOffenderAggregator::ProcessDelta>& deltas,
               const std::vector<std::size_t>& groupOfDelta) {
    std::size_t next = 0;
    for (auto& group : groups) {
        group.firstDelta = next;
        next += group.deltaCount;
    }
    std::vector<ProcessOffenderAggregator::ProcessDelta> grouped(deltas.size());
    std::vector<std::size_t> filled(groups.size(), 0);
    for (std::size_t index = 0; index < deltas.size(); ++index) {
        const std::size_t group = groupOfDelta[index];
        grouped[groups[group].firstDelta + filled[group]++] = deltas[index];
    }
    return grouped;
}

} // namespace

// Collation keys of names: kept by the classifications when there are
// some, otherwise made for this pass.
class ProcessOffenderAggregator::SortKeys {
public:
    explicit SortKeys(ProcessClassificationCache* classifications) : classifications_(classifications) {}

    std::string_view operator()(const std::string& name) {
        if (classifications_ != nullptr) {
            return classifications_->sortKey(name);
        }
        return made_.emplace_back(localizedCaseInsensitiveSortKey(name)); // a deque: keys stay where they are
    }

private:
    ProcessClassificationCache* classifications_;
    std::deque<std::string> made_;
};

ProcessOffenderAggregator::ProcessOffenderAggregator(ProcessOffenderConfiguration configuration,
                                                     const ReadingsByPID& previousReadingsByPID,
                                                     const std::vector<ProcessCPUReading>& currentReadings,
                                                     const HistoryByOffenderID& existingHistoryByOffenderID, Date now,
                                                     ProcessClassificationCache* classifications)
    : configuration_(std::move(configuration)), previousReadingsByPID_(previousReadingsByPID),
      currentReadings_(currentReadings), existingHistoryByOffenderID_(existingHistoryByOffenderID), now_(now),
      classifications_(classifications) {}

ProcessOffenderAggregator::Result ProcessOffenderAggregator::aggregate() const {
    return aggregate(existingHistoryByOffenderID_);
}

ProcessOffenderAggregator::Result ProcessOffenderAggregator::aggregate(HistoryByOffenderID history) const {
    // Deltas, then groups, in process-list order, each in a loop of its own
    // where one process's lookups need not wait for the one before. A
    // process id listed twice counts once, with its first reading (as the
    // engine keeps it).
    const std::size_t readingCount = currentReadings_.size();
    std::vector<ProcessDelta> deltas;
    deltas.reserve(readingCount);
    {
        ValueSet seenProcessIdentifiers(readingCount);
        for (const auto& reading : currentReadings_) {
            if (!seenProcessIdentifiers.insert(processIdentifierValue(reading.processIdentifier))) {
                continue;
            }
            if (const auto processShare = share(reading)) {
                deltas.push_back(ProcessDelta{&reading, *processShare, ProcessOffenderCategory::unknown});
            }
        }
    }
    PositionIndex groupIndex(deltas.size());
    std::vector<GroupRecord> groups;
    std::vector<std::size_t> groupOfDelta;
    groupOfDelta.reserve(deltas.size());
    std::deque<GroupIdentity> madeIdentities; // without classifications; a deque keeps them where they are
    auto hasID = [&groups](std::size_t hash, std::string_view id) {
        return [&groups, hash, id](std::size_t known) {
            return groups[known].idHash == hash && groups[known].identity->id == id;
        };
    };
    for (auto& processDelta : deltas) {
        const ProcessCPUReading& reading = *processDelta.reading;
        const GroupIdentity* identity = nullptr;
        const ProcessClassificationCache::Classification* classification = nullptr;
        std::size_t idHash = 0;
        if (classifications_ != nullptr) {
            classification = &classifications_->classify(reading); // stays where it is while we run
            processDelta.category = classification->category;
            identity = &classification->identity;
            idHash = classification->idHash;
        } else {
            processDelta.category = category(reading);
            identity = &madeIdentities.emplace_back(groupIdentity(reading, processDelta.category));
            idHash = std::hash<std::string_view>{}(identity->id);
        }
        const auto [position, inserted] = groupIndex.findOrInsert(idHash, groups.size(), hasID(idHash, identity->id));
        if (inserted) {
            groups.push_back(GroupRecord{identity, classification, processDelta.category, idHash});
        }
        ++groups[position].deltaCount;
        groupOfDelta.push_back(position);
    }

    std::vector<ProcessDelta> groupedDeltas = groupedByGroup(groups, deltas, groupOfDelta);
    auto deltasOf = [&](const GroupRecord& group) {
        return std::span<ProcessDelta>(groupedDeltas).subspan(group.firstDelta, group.deltaCount);
    };

    SortKeys sortKeys(classifications_);
    for (auto& group : groups) {
        group.total = orderAndSum(deltasOf(group), sortKeys);
    }

    // Equal in share and name: the order of first appearance, which keeps
    // the list steady from one sample to the next.
    std::vector<std::size_t> ranked(groups.size());
    std::iota(ranked.begin(), ranked.end(), std::size_t{0});
    sortBusiestFirst(
        std::span<std::size_t>(ranked), [&](std::size_t group) { return groups[group].total; },
        [&](std::size_t group) -> std::string_view {
            const GroupRecord& record = groups[group];
            return record.classification != nullptr ? classifications_->displayNameSortKey(*record.classification)
                                                    : sortKeys(record.identity->displayName);
        });

    const bool indexingLikely = std::any_of(groups.begin(), groups.end(), [this](const GroupRecord& group) {
        return group.category == ProcessOffenderCategory::indexingOrSetup &&
               group.total >= configuration_.indexingCPUThresholdPercent();
    });

    // This sample's point for every consumer, the visible ones built as
    // their lists are extended. The history map is node-based: an extended
    // list stays where it is.
    const std::vector<std::size_t> visible = visiblePositions(
        ranked.size(), [&](std::size_t position) { return groups[ranked[position]].total; },
        [&](std::size_t position) -> const std::string& { return groups[ranked[position]].identity->id; }, true);
    Result result;
    result.visibleOffenders.reserve(visible.size());
    std::vector<bool> isVisible(groups.size(), false);
    // Each consumer's list, looked up in a loop of its own, where one
    // lookup need not wait for the one before.
    std::vector<std::vector<ProcessOffenderHistoryPoint>*> lists(groups.size());
    for (std::size_t group = 0; group < groups.size(); ++group) {
        lists[group] = &history[groups[group].identity->id];
    }
    ValueSet extended(groups.size());
    auto extend = [&](std::size_t group) -> const std::vector<ProcessOffenderHistoryPoint>& {
        extended.insert(addressValue(lists[group]));
        return appendPoint(*lists[group], groups[group].total);
    };
    for (const std::size_t position : visible) {
        const GroupRecord& group = groups[ranked[position]];
        isVisible[ranked[position]] = true;
        result.visibleOffenders.push_back(
            offender(*group.identity, group.category, deltasOf(group), group.total, extend(ranked[position])));
    }
    for (std::size_t group = 0; group < groups.size(); ++group) {
        if (!isVisible[group]) {
            extend(group);
        }
    }

    // Kept: the visible consumers' lists and those whose last point is from
    // this sample. A list extended now is both unless the sample's date is
    // not a number; only the others are read, and only those not current
    // are looked up.
    const bool extendedAreCurrent = !std::isnan(now_.time_since_epoch().count());
    if (!(extendedAreCurrent && history.size() == groups.size())) { // else every list was extended, one per group
        std::erase_if(history, [&](const auto& entry) {
            if (extendedAreCurrent && extended.contains(addressValue(&entry.second))) {
                return false;
            }
            if (isCurrent(entry.second)) {
                return false;
            }
            const std::size_t hash = std::hash<std::string_view>{}(entry.first);
            const auto found = groupIndex.find(hash, hasID(hash, entry.first));
            return !(found && isVisible[*found]);
        });
    }
    result.historyByOffenderID = std::move(history);
    result.isIndexingOrSetupLikely = indexingLikely;
    return result;
}

std::optional<ProcessOffenderAggregator::ProcessDelta>
ProcessOffenderAggregator::delta(const ProcessCPUReading& reading) const {
    const auto processShare = share(reading);
    if (!processShare) {
        return std::nullopt;
    }
    return ProcessDelta{&reading, *processShare, category(reading)};
}

std::optional<double> ProcessOffenderAggregator::share(const ProcessCPUReading& reading) const {
    if (reading.processIdentifier == configuration_.excludedProcessIdentifier()) {
        return std::nullopt;
    }
    if (configuration_.excludedBundleIdentifier() && reading.appBundleIdentifier &&
        *configuration_.excludedBundleIdentifier() == *reading.appBundleIdentifier) {
        return std::nullopt;
    }
    const auto previousEntry = previousReadingsByPID_.find(reading.processIdentifier);
    if (previousEntry == previousReadingsByPID_.end()) {
        return std::nullopt;
    }
    const ProcessCPUReading& previous = previousEntry->second;
    if (previous.startedAt != reading.startedAt) {
        return std::nullopt; // the id now belongs to another process
    }
    if (reading.cumulativeCPUTimeNanoseconds < previous.cumulativeCPUTimeNanoseconds) {
        return std::nullopt;
    }
    const double elapsedSeconds = (reading.measuredAt - previous.measuredAt).count();
    if (!(elapsedSeconds > 0)) { // also a NaN date
        return std::nullopt;
    }
    if (reading.cumulativeCPUTimeNanoseconds == previous.cumulativeCPUTimeNanoseconds) {
        return std::nullopt; // idle since the last sample: not listed
    }
    const auto usedNanoseconds =
        static_cast<double>(reading.cumulativeCPUTimeNanoseconds - previous.cumulativeCPUTimeNanoseconds);
    return usedNanoseconds / (elapsedSeconds * nanosecondsPerSecond) * 100.0 / configuration_.processorCount();
}

ProcessOffenderAggregator::GroupIdentity ProcessOffenderAggregator::groupIdentity(const ProcessCPUReading& reading,
                                                                                  ProcessOffenderCategory category) {
    switch (category) {
    case ProcessOffenderCategory::indexingOrSetup:
        return {"background:spotlight-indexing", "Spotlight indexing", std::nullopt, std::nullopt};
    case ProcessOffenderCategory::backgroundSystem: {
        const std::string name = lowercased(reading.name);
        std::string key = softwareUpdateProcessNames().contains(name) ? std::string("software-update")
                          : securityProcessNames().contains(name)     ? std::string("security")
                                                                      : name;
        return {"background:" + key, backgroundDisplayName(reading.name), std::nullopt, std::nullopt};
    }
    case ProcessOffenderCategory::system:
        return {"system", "System", std::nullopt, std::nullopt};
    case ProcessOffenderCategory::userApplication:
    case ProcessOffenderCategory::browserWorkload:
    case ProcessOffenderCategory::developerWorkload:
    case ProcessOffenderCategory::unknown:
        break;
    }
    if (reading.appBundleIdentifier) {
        return {"bundle:" + *reading.appBundleIdentifier, reading.appDisplayName.value_or(reading.name),
                reading.appBundleIdentifier, reading.appBundlePath};
    }
    return {"process:" + lowercased(reading.name), reading.name, std::nullopt, std::nullopt};
}

ProcessOffender ProcessOffenderAggregator::makeOffender(Group group, HistoryByOffenderID& history) const {
    SortKeys sortKeys(classifications_);
    const double total = orderAndSum(group.deltas, sortKeys);
    const auto& points = appendPoint(history[group.id], total);
    return offender(group, group.category, group.deltas, total, points);
}

double ProcessOffenderAggregator::orderAndSum(std::span<ProcessDelta> deltas, SortKeys& sortKeys) {
    // Equal in share and name: process-list order.
    sortBusiestFirst(
        deltas, [](const ProcessDelta& processDelta) { return processDelta.cpuPercent; },
        [&](const ProcessDelta& processDelta) { return sortKeys(processDelta.reading->name); });
    double total = 0;
    for (const auto& processDelta : deltas) {
        total += processDelta.cpuPercent;
    }
    return atLeast(total, 0.0);
}

const std::vector<ProcessOffenderHistoryPoint>&
ProcessOffenderAggregator::appendPoint(std::vector<ProcessOffenderHistoryPoint>& points, double total) const {
    // Cut before appending, so that a full list never grows its storage.
    const auto maximumPoints = static_cast<std::size_t>(configuration_.maximumHistoryCount());
    if (points.size() >= maximumPoints) {
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(points.size() - maximumPoints + 1));
    }
    points.emplace_back(now_, total);
    return points;
}

ProcessOffender ProcessOffenderAggregator::offender(const GroupIdentity& identity, ProcessOffenderCategory category,
                                                    std::span<const ProcessDelta> orderedDeltas, double total,
                                                    const std::vector<ProcessOffenderHistoryPoint>& history) const {
    const ProcessDelta* representative = orderedDeltas.empty() ? nullptr : &orderedDeltas.front();
    std::vector<ProcessOffenderChild> children;
    const std::size_t childCount = capped(orderedDeltas.size(), configuration_.maximumChildCount());
    children.reserve(childCount);
    for (const ProcessDelta& processDelta : orderedDeltas.first(childCount)) {
        const ProcessCPUReading& reading = *processDelta.reading;
        children.emplace_back(reading.processIdentifier, reading.parentProcessIdentifier, reading.name,
                              processDelta.cpuPercent, reading.isSystemProcess, reading.startedAt);
    }
    std::optional<std::int32_t> representativeProcessIdentifier;
    if (representative != nullptr) {
        representativeProcessIdentifier = representative->reading->processIdentifier;
    }
    // A group never holds more deltas than an int counts (the readings are a
    // process list), but saturate rather than wrap.
    const int processCount = static_cast<int>(
        std::min<std::size_t>(orderedDeltas.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    return ProcessOffender(identity.id, identity.displayName, identity.bundleIdentifier, identity.appBundlePath,
                           representativeProcessIdentifier, processCount, total, category,
                           canTerminateApplication(category, identity, representative), std::move(children), history,
                           earliestStartDate(orderedDeltas));
}

template <typename ShareAt, typename IDAt>
std::vector<std::size_t> ProcessOffenderAggregator::visiblePositions(std::size_t count, ShareAt shareAt, IDAt idAt,
                                                                     bool distinctIDs) const {
    // Candidates, one per id, in the order of the three rules.
    std::vector<std::size_t> candidates;
    std::vector<bool> chosen(count, false);
    std::unordered_set<std::string_view> chosenIDs; // only needed when an id may be listed twice
    auto addCandidate = [&](std::size_t position) {
        if (chosen[position] || (!distinctIDs && !chosenIDs.insert(idAt(position)).second)) {
            return;
        }
        chosen[position] = true;
        candidates.push_back(position);
    };
    for (std::size_t position = 0; position < count; ++position) {
        if (shareAt(position) >= configuration_.minimumVisibleCPUPercent()) {
            addCandidate(position);
        }
    }
    const std::size_t preferredCount = capped(count, configuration_.preferredMinimumOffenderCount());
    for (std::size_t position = 0; position < preferredCount; ++position) {
        addCandidate(position);
    }
    std::optional<std::size_t> pinned;
    if (const auto& pinnedID = configuration_.pinnedOffenderID()) {
        for (std::size_t position = 0; position < count; ++position) {
            if (idAt(position) == *pinnedID) {
                pinned = position;
                addCandidate(position);
                break;
            }
        }
    }

    // From a list sorted by share the candidates are in order already.
    auto busierFirst = [&](std::size_t left, std::size_t right) { return shareAt(left) > shareAt(right); };
    if (!std::is_sorted(candidates.begin(), candidates.end(), busierFirst)) {
        std::stable_sort(candidates.begin(), candidates.end(), busierFirst);
    }
    const auto maximumCount = static_cast<std::size_t>(configuration_.maximumOffenderCount());
    if (candidates.size() > maximumCount) {
        candidates.resize(maximumCount);
    }
    if (pinned && std::find(candidates.begin(), candidates.end(), *pinned) == candidates.end()) {
        if (candidates.size() == maximumCount) {
            candidates.pop_back(); // maximumCount >= 1, so there is one to drop
        }
        candidates.push_back(*pinned);
    }
    return candidates;
}

std::vector<ProcessOffender>
ProcessOffenderAggregator::visibleOffenders(std::vector<ProcessOffender> sortedOffenders) const {
    const std::vector<std::size_t> positions = visiblePositions(
        sortedOffenders.size(), [&](std::size_t position) { return sortedOffenders[position].cpuPercent(); },
        [&](std::size_t position) -> const std::string& { return sortedOffenders[position].id(); }, false);
    std::vector<ProcessOffender> visible;
    visible.reserve(positions.size());
    for (const std::size_t position : positions) {
        visible.push_back(std::move(sortedOffenders[position]));
    }
    return visible;
}

bool ProcessOffenderAggregator::isCurrent(const std::vector<ProcessOffenderHistoryPoint>& points) const {
    return !points.empty() && points.back().measuredAt() == now_;
}

bool ProcessOffenderAggregator::shouldRetainHistory(const std::string& offenderID,
                                                    const std::vector<ProcessOffenderHistoryPoint>& points,
                                                    const std::unordered_set<std::string>& visibleIDs) const {
    return visibleIDs.contains(offenderID) || isCurrent(points);
}

std::string ProcessOffenderAggregator::backgroundDisplayName(const std::string& name) {
    const std::string lowered = lowercased(name);
    if (softwareUpdateProcessNames().contains(lowered)) {
        return "Software Update";
    }
    if (securityProcessNames().contains(lowered)) {
        return "Security checks";
    }
    return name;
}

bool ProcessOffenderAggregator::canTerminateApplication(const Group& group,
                                                        const std::optional<ProcessDelta>& representative) {
    return canTerminateApplication(group.category, group, representative ? &*representative : nullptr);
}

bool ProcessOffenderAggregator::canTerminateApplication(ProcessOffenderCategory category, const GroupIdentity& identity,
                                                        const ProcessDelta* representative) {
    if (isBackgroundWork(category)) {
        return false; // indexing, background services and system processes
    }
    if (!identity.bundleIdentifier && !identity.appBundlePath) {
        return false;
    }
    if (representative == nullptr || representative->reading == nullptr) {
        return false;
    }
    return !representative->reading->isSystemProcess;
}

std::optional<Date> ProcessOffenderAggregator::earliestStartDate(std::span<const ProcessDelta> deltas) {
    std::optional<Date> earliest;
    for (const auto& processDelta : deltas) {
        const auto& startedAt = processDelta.reading->startedAt;
        if (startedAt && (!earliest || *startedAt < *earliest)) {
            earliest = startedAt;
        }
    }
    return earliest;
}

} // namespace torrivane
