#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Date.h"
#include "sensing/ProcessOffenderConfiguration.h"
#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

class ProcessClassificationCache;

// One aggregation pass: two successive process samples to the visible CPU
// consumers and their histories. Made fresh for every sample and used at
// once: it refers to the readings and histories it is given, which must
// outlive it. One pass over the readings, hash lookups by process id and
// consumer id; consumers are ranked as small records and only the visible
// ones are built, so that no work per process grows with the list.
class ProcessOffenderAggregator {
public:
    using ReadingsByPID = std::unordered_map<std::int32_t, ProcessCPUReading>;
    using HistoryByOffenderID = std::unordered_map<std::string, std::vector<ProcessOffenderHistoryPoint>>;

    // One process's share since its previous reading. `reading` points into
    // the current readings.
    struct ProcessDelta {
        const ProcessCPUReading* reading = nullptr;
        double cpuPercent = 0;
        ProcessOffenderCategory category = ProcessOffenderCategory::unknown;

        bool operator==(const ProcessDelta&) const = default;
    };

    struct GroupIdentity {
        std::string id;
        std::string displayName;
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> appBundlePath;

        bool operator==(const GroupIdentity&) const = default;
    };

    // The processes gathered under one consumer id; identity and category are
    // those of the first delta.
    struct Group : GroupIdentity {
        ProcessOffenderCategory category = ProcessOffenderCategory::unknown;
        std::vector<ProcessDelta> deltas;
    };

    struct Result {
        std::vector<ProcessOffender> visibleOffenders;
        // The retained histories.
        HistoryByOffenderID historyByOffenderID;
        bool isIndexingOrSetupLikely = false;
    };

    // With `classifications`, each process is classified once while it runs
    // (the engine keeps them between samples); without, at every pass.
    ProcessOffenderAggregator(ProcessOffenderConfiguration configuration, const ReadingsByPID& previousReadingsByPID,
                              const std::vector<ProcessCPUReading>& currentReadings,
                              const HistoryByOffenderID& existingHistoryByOffenderID, Date now,
                              ProcessClassificationCache* classifications = nullptr);

    Result aggregate() const;
    // The same from histories handed over whole, which spares copying them:
    // the engine gives its own and takes back the result's.
    Result aggregate(HistoryByOffenderID history) const;

    // The process's share, or none when it cannot be compared or is not counted.
    std::optional<ProcessDelta> delta(const ProcessCPUReading& reading) const;

    // The consumer a process of that category belongs to.
    static GroupIdentity groupIdentity(const ProcessCPUReading& reading, ProcessOffenderCategory category);

    // Sorts the group's deltas, appends this sample's point to the group's
    // list in `history` (cut to the maximum) and builds the consumer.
    ProcessOffender makeOffender(Group group, HistoryByOffenderID& history) const;

    // The consumers to show, from the list sorted by share.
    std::vector<ProcessOffender> visibleOffenders(std::vector<ProcessOffender> sortedOffenders) const;

    // Kept when the consumer is visible or its last point was taken in this sample.
    bool shouldRetainHistory(const std::string& offenderID, const std::vector<ProcessOffenderHistoryPoint>& points,
                             const std::unordered_set<std::string>& visibleIDs) const;

    static std::string backgroundDisplayName(const std::string& name);

    static bool canTerminateApplication(const Group& group, const std::optional<ProcessDelta>& representative);

    // The earliest start time among the processes that have one.
    static std::optional<Date> earliestStartDate(std::span<const ProcessDelta> deltas);

    // The kind of work a process is, from its name, bundle and system flag
    // against the tables of ProcessClassification.h.
    static ProcessOffenderCategory category(const ProcessCPUReading& reading);

private:
    class SortKeys;

    // The process's share since its previous reading, before classifying it.
    std::optional<double> share(const ProcessCPUReading& reading) const;
    // Sorts one group's deltas, busiest first, and sums their shares in that order.
    static double orderAndSum(std::span<ProcessDelta> deltas, SortKeys& sortKeys);
    // The consumer of a group whose deltas are in order.
    ProcessOffender offender(const GroupIdentity& identity, ProcessOffenderCategory category,
                             std::span<const ProcessDelta> orderedDeltas, double total,
                             const std::vector<ProcessOffenderHistoryPoint>& history) const;
    // This sample's point appended to a consumer's list, cut to the maximum.
    const std::vector<ProcessOffenderHistoryPoint>& appendPoint(std::vector<ProcessOffenderHistoryPoint>& points,
                                                                double total) const;
    // Positions of the visible consumers in a list sorted by share, in the
    // order shown. `distinctIDs`: no id is listed twice.
    template <typename ShareAt, typename IDAt>
    std::vector<std::size_t> visiblePositions(std::size_t count, ShareAt shareAt, IDAt idAt, bool distinctIDs) const;
    // The list's last point was taken in this sample.
    bool isCurrent(const std::vector<ProcessOffenderHistoryPoint>& points) const;
    static bool canTerminateApplication(ProcessOffenderCategory category, const GroupIdentity& identity,
                                        const ProcessDelta* representative);

    ProcessOffenderConfiguration configuration_;
    const ReadingsByPID& previousReadingsByPID_;
    const std::vector<ProcessCPUReading>& currentReadings_;
    const HistoryByOffenderID& existingHistoryByOffenderID_;
    Date now_;
    ProcessClassificationCache* classifications_;
};

} // namespace torrivane
