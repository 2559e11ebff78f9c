/*
 * Keeps two memories between samples: a classification per process id, and a sort key per text. A
 * classification also holds a pointer into the sort keys, which is trusted only while its
 * generation number equals the cache's. Pruning drops processes that have gone and now and then
 * rebuilds the sort keys, which moves them and so advances the generation.
 */
#include "sensing/ProcessClassificationCache.h"

#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/UnicodeText.h"

namespace torrivane {

// The start time tells a reused process id from the process that had it before.
bool ProcessClassificationCache::Entry::describes(const ProcessCPUReading& reading) const {
    return startedAt == reading.startedAt && isSystemProcess == reading.isSystemProcess && name == reading.name &&
           appBundleIdentifier == reading.appBundleIdentifier && appDisplayName == reading.appDisplayName &&
           appBundlePath == reading.appBundlePath;
}

// The reference survives the adding of other processes, as map nodes do not move, but a changed
// reading for the same id overwrites what it refers to.
const ProcessClassificationCache::Classification&
ProcessClassificationCache::classify(const ProcessCPUReading& reading) {
    auto& entry = entries_[reading.processIdentifier];
    if (entry.name.empty() || !entry.describes(reading)) { // a reading's name is never empty
        const ProcessOffenderCategory category = ProcessOffenderAggregator::category(reading);
        auto identity = ProcessOffenderAggregator::groupIdentity(reading, category);
        // Taken before the identity is moved from below.
        const std::size_t idHash = std::hash<std::string_view>{}(identity.id);
        // Replacing the whole entry also resets the sort key generation to 0, which the cache's
        // own, starting at 1, does not match, so a renamed process looks its key up again.
        entry = Entry{reading.startedAt,
                      reading.name,
                      reading.appBundlePath,
                      reading.appBundleIdentifier,
                      reading.appDisplayName,
                      reading.isSystemProcess,
                      {category, std::move(identity), idHash}};
    }
    return entry.classification;
}

const std::string& ProcessClassificationCache::sortKey(const std::string& text) {
    const auto [entry, inserted] = sortKeys_.try_emplace(text);
    if (inserted) {
        entry->second = localizedCaseInsensitiveSortKey(text);
    }
    return entry->second;
}

const std::string& ProcessClassificationCache::displayNameSortKey(const Classification& classification) {
    if (classification.displayNameSortKeyGeneration != sortKeyGeneration_) {
        classification.displayNameSortKey = &sortKey(classification.identity.displayName); // map nodes stay put
        classification.displayNameSortKeyGeneration = sortKeyGeneration_;
    }
    return *classification.displayNameSortKey;
}

void ProcessClassificationCache::retain(const ProcessOffenderAggregator::ReadingsByPID& running) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        entry = running.contains(entry->first) ? std::next(entry) : entries_.erase(entry);
    }
    // Keys of names no longer seen go once they outnumber the processes'
    // names, so that dropping them costs little per sample.
    if (sortKeys_.size() > 4 * entries_.size() + 64) {
        // With 300 processes this runs from 1265 keys on and keeps at most 600, two per process.
        std::unordered_map<std::string, std::string> kept;
        for (const auto& [processIdentifier, entry] : entries_) {
            for (const std::string* name : {&entry.name, &entry.classification.identity.displayName}) {
                // Only looked up, so names that never needed a key do not get one here.
                if (const auto found = sortKeys_.find(*name); found != sortKeys_.end()) {
                    kept.insert(*found);
                }
            }
        }
        sortKeys_ = std::move(kept);
        // The kept keys are copies at new addresses; without this step, classifications would
        // follow pointers to freed strings.
        ++sortKeyGeneration_;
    }
}

} // namespace torrivane
