#include "sensing/ProcessOffenderAggregator.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>

#include "base/Numeric.h"
#include "base/UnicodeText.h"
#include "sensing/ProcessClassification.h"
#include "sensing/ProcessClassificationCache.h"

namespace torrivane {

namespace {

constexpr double nanosecondsPerSecond = 1'000'000'000.0;

// Busiest first; equal shares by name under a localized, case-insensitive
// comparison; equal in both, in their order. Shares are never NaN here
// (deltas come from finite, positive elapsed times; offenders clamp theirs).
// Names are compared through sort keys made once per item, and only among
// equal shares, where ticks of 10 ms make many: a comparison per pair would
// grow with the square of a long list of equals.
// Items are large: the order is found on their indices, then each item is
// moved along its cycle of the permutation, in place.
template <typename Item, typename Share, typename SortKey>
void sortBusiestFirst(std::vector<Item>& items, Share share, SortKey sortKey) {
    if (items.size() < 2) {
        return;
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t left, std::size_t right) { return share(items[left]) > share(items[right]); });
    std::vector<std::pair<std::string, std::size_t>> equals; // one run of equal shares, with keys
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && share(items[order[end]]) == share(items[order[start]])) {
            ++end;
        }
        if (end - start > 1) {
            equals.clear();
            for (std::size_t position = start; position < end; ++position) {
                equals.emplace_back(sortKey(items[order[position]]), order[position]);
            }
            std::stable_sort(equals.begin(), equals.end(),
                             [](const auto& left, const auto& right) { return left.first < right.first; });
            for (std::size_t position = start; position < end; ++position) {
                order[position] = equals[position - start].second;
            }
        }
        start = end;
    }
    // Position p receives the item at order[p].
    for (std::size_t first = 0; first < order.size(); ++first) {
        if (order[first] == first) {
            continue;
        }
        Item held = std::move(items[first]);
        std::size_t position = first;
        while (order[position] != first) {
            const std::size_t from = order[position];
            items[position] = std::move(items[from]);
            order[position] = position;
            position = from;
        }
        items[position] = std::move(held);
        order[position] = position;
    }
}

// Counts from the configuration are at least 1 but may be the largest
// integer: they only ever cap a size, never size anything.
std::size_t capped(std::size_t size, int maximum) {
    return std::min(size, static_cast<std::size_t>(maximum));
}

} // namespace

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
    // Deltas and groups in one pass, in process-list order. A process id
    // listed twice counts once, with its first reading (as the engine keeps it).
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> groupIndexByID;
    std::unordered_set<std::int32_t> seenProcessIdentifiers;
    seenProcessIdentifiers.reserve(currentReadings_.size());
    for (const auto& reading : currentReadings_) {
        if (!seenProcessIdentifiers.insert(reading.processIdentifier).second) {
            continue;
        }
        const auto processShare = share(reading);
        if (!processShare) {
            continue;
        }
        ProcessDelta processDelta{&reading, *processShare, ProcessOffenderCategory::unknown};
        GroupIdentity made;
        const GroupIdentity* identity = &made;
        if (classifications_ != nullptr) {
            const auto& classified = classifications_->classify(reading); // stays where it is while we run
            processDelta.category = classified.category;
            identity = &classified.identity;
        } else {
            processDelta.category = category(reading);
            made = groupIdentity(reading, processDelta.category);
        }
        const auto [entry, inserted] = groupIndexByID.try_emplace(identity->id, groups.size());
        if (inserted) {
            groups.push_back(Group{*identity, processDelta.category, {}});
        }
        groups[entry->second].deltas.push_back(processDelta);
    }

    std::vector<ProcessOffender> offenders;
    offenders.reserve(groups.size());
    for (auto& group : groups) {
        offenders.push_back(makeOffender(std::move(group), history));
    }
    // Equal in share and name: the order of first appearance, which keeps
    // the list steady from one sample to the next.
    sortBusiestFirst(
        offenders, [](const ProcessOffender& offender) { return offender.cpuPercent(); },
        [this](const ProcessOffender& offender) { return sortKey(offender.displayName()); });

    const bool indexingLikely =
        std::any_of(offenders.begin(), offenders.end(), [this](const ProcessOffender& offender) {
            return offender.category() == ProcessOffenderCategory::indexingOrSetup &&
                   offender.cpuPercent() >= configuration_.indexingCPUThresholdPercent();
        });

    Result result;
    result.visibleOffenders = visibleOffenders(std::move(offenders));
    std::unordered_set<std::string> visibleIDs;
    for (const auto& offender : result.visibleOffenders) {
        visibleIDs.insert(offender.id());
    }
    std::erase_if(history,
                  [&](const auto& entry) { return !shouldRetainHistory(entry.first, entry.second, visibleIDs); });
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

std::string ProcessOffenderAggregator::sortKey(const std::string& name) const {
    return classifications_ != nullptr ? classifications_->sortKey(name) : localizedCaseInsensitiveSortKey(name);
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
    // Equal in share and name: process-list order.
    sortBusiestFirst(
        group.deltas, [](const ProcessDelta& processDelta) { return processDelta.cpuPercent; },
        [this](const ProcessDelta& processDelta) { return sortKey(processDelta.reading->name); });

    double total = 0;
    for (const auto& processDelta : group.deltas) {
        total += processDelta.cpuPercent;
    }
    total = atLeast(total, 0.0);

    std::optional<ProcessDelta> representative;
    if (!group.deltas.empty()) {
        representative = group.deltas.front();
    }
    std::vector<ProcessOffenderChild> children;
    const std::size_t childCount = capped(group.deltas.size(), configuration_.maximumChildCount());
    children.reserve(childCount);
    for (std::size_t index = 0; index < childCount; ++index) {
        const ProcessDelta& processDelta = group.deltas[index];
        const ProcessCPUReading& reading = *processDelta.reading;
        children.emplace_back(reading.processIdentifier, reading.parentProcessIdentifier, reading.name,
                              processDelta.cpuPercent, reading.isSystemProcess, reading.startedAt);
    }

    auto& points = history[group.id];
    points.emplace_back(now_, total);
    const auto maximumPoints = static_cast<std::size_t>(configuration_.maximumHistoryCount());
    if (points.size() > maximumPoints) {
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(points.size() - maximumPoints));
    }

    const bool terminable = canTerminateApplication(group, representative);
    std::optional<std::int32_t> representativeProcessIdentifier;
    if (representative) {
        representativeProcessIdentifier = representative->reading->processIdentifier;
    }
    // A group never holds more deltas than an int counts (the readings are a
    // process list), but saturate rather than wrap.
    const int processCount = static_cast<int>(
        std::min<std::size_t>(group.deltas.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
    std::optional<Date> startedAt = earliestStartDate(group.deltas);
    return ProcessOffender(std::move(group.id), std::move(group.displayName), std::move(group.bundleIdentifier),
                           std::move(group.appBundlePath), representativeProcessIdentifier, processCount, total,
                           group.category, terminable, std::move(children), points, startedAt);
}

std::vector<ProcessOffender>
ProcessOffenderAggregator::visibleOffenders(std::vector<ProcessOffender> sortedOffenders) const {
    // Candidates as indices into the sorted list, one per id, in the order
    // of the three rules.
    std::vector<std::size_t> candidates;
    std::unordered_set<std::string_view> candidateIDs;
    auto addCandidate = [&](std::size_t index) {
        if (candidateIDs.insert(sortedOffenders[index].id()).second) {
            candidates.push_back(index);
        }
    };
    for (std::size_t index = 0; index < sortedOffenders.size(); ++index) {
        if (sortedOffenders[index].cpuPercent() >= configuration_.minimumVisibleCPUPercent()) {
            addCandidate(index);
        }
    }
    const std::size_t preferredCount = capped(sortedOffenders.size(), configuration_.preferredMinimumOffenderCount());
    for (std::size_t index = 0; index < preferredCount; ++index) {
        addCandidate(index);
    }
    std::optional<std::size_t> pinned;
    if (const auto& pinnedID = configuration_.pinnedOffenderID()) {
        const auto found = std::find_if(sortedOffenders.begin(), sortedOffenders.end(),
                                        [&](const ProcessOffender& offender) { return offender.id() == *pinnedID; });
        if (found != sortedOffenders.end()) {
            pinned = static_cast<std::size_t>(found - sortedOffenders.begin());
            addCandidate(*pinned);
        }
    }

    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t left, std::size_t right) {
        return sortedOffenders[left].cpuPercent() > sortedOffenders[right].cpuPercent();
    });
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

    std::vector<ProcessOffender> visible;
    visible.reserve(candidates.size());
    for (const std::size_t index : candidates) {
        visible.push_back(std::move(sortedOffenders[index]));
    }
    return visible;
}

bool ProcessOffenderAggregator::shouldRetainHistory(const std::string& offenderID,
                                                    const std::vector<ProcessOffenderHistoryPoint>& points,
                                                    const std::unordered_set<std::string>& visibleIDs) const {
    return visibleIDs.contains(offenderID) || (!points.empty() && points.back().measuredAt() == now_);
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
    if (isBackgroundWork(group.category)) {
        return false; // indexing, background services and system processes
    }
    if (!group.bundleIdentifier && !group.appBundlePath) {
        return false;
    }
    if (!representative || !representative->reading) {
        return false;
    }
    return !representative->reading->isSystemProcess;
}

std::optional<Date> ProcessOffenderAggregator::earliestStartDate(const std::vector<ProcessDelta>& deltas) {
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
