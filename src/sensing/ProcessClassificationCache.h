#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Date.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace torrivane {

// The classification and consumer identity of each running process, made
// once per process rather than at every sample: they follow from the
// process's name, application and system flag alone, which rarely change. An
// entry is used only while the process (its id and start time) and all of
// those values are still the same.
class ProcessClassificationCache {
public:
    struct Classification {
        ProcessOffenderCategory category = ProcessOffenderCategory::unknown;
        ProcessOffenderAggregator::GroupIdentity identity;
        // std::hash of the identity's id, made once with it.
        std::size_t idHash = 0;
        // The display name's sort key, once asked for; good while the keys
        // of that generation are kept.
        mutable const std::string* displayNameSortKey = nullptr;
        mutable std::uint64_t displayNameSortKeyGeneration = 0;
    };

    const Classification& classify(const ProcessCPUReading& reading);

    // `localizedCaseInsensitiveSortKey` of a name, made once per name.
    const std::string& sortKey(const std::string& text);
    // The same for the classification's display name, looked up once per process.
    const std::string& displayNameSortKey(const Classification& classification);

    // Forgets the processes that are not in `running` any more.
    void retain(const ProcessOffenderAggregator::ReadingsByPID& running);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::optional<Date> startedAt;
        std::string name;
        std::optional<std::string> appBundlePath;
        std::optional<std::string> appBundleIdentifier;
        std::optional<std::string> appDisplayName;
        bool isSystemProcess = false;
        Classification classification;

        bool describes(const ProcessCPUReading& reading) const;
    };

    std::unordered_map<std::int32_t, Entry> entries_;
    std::unordered_map<std::string, std::string> sortKeys_;
    std::uint64_t sortKeyGeneration_ = 1; // advances whenever keys are dropped
};

} // namespace torrivane
