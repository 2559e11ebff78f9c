/*
 * Serves defaults from two maps, with stored values hiding registered ones of the same key.
 * Changes arrive in batches that alter only the stored map and are then kept for inspection. One
 * mutex guards both maps and the batch list.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserDefaults.h"

namespace torrivane::testing {

// User defaults kept in memory: what a test stores, registers and reads, with
// every applied batch remembered so a test can count saves.
class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<UserDefaultsValue> object(std::string_view key) const override {
        std::lock_guard lock(mutex);
        if (auto stored = values.find(key); stored != values.end()) {
            return stored->second;
        }
        // Reached when nothing is stored. With 5 registered and 7 stored the answer is 7; once the
        // stored value is removed it is 5 again.
        if (auto registered = registrations.find(key); registered != registrations.end()) {
            return registered->second;
        }
        return std::nullopt;
    }

    void apply(const std::vector<UserDefaultsChange>& changes) override {
        std::lock_guard lock(mutex);
        for (const auto& change : changes) {
            // A change without a value removes the key, and removing an absent key does nothing.
            // Changes run in order, so the last one for a key wins.
            if (change.value) {
                values.insert_or_assign(change.key, *change.value);
            } else if (auto found = values.find(change.key); found != values.end()) {
                values.erase(found);
            }
        }
        // Counted even when the batch is empty or changed nothing.
        batches.push_back(changes);
    }

    void registerDefaults(const std::map<std::string, UserDefaultsValue, std::less<>>& defaults) override {
        std::lock_guard lock(mutex);
        for (const auto& [key, value] : defaults) {
            // Merges with earlier registrations: a repeated key is replaced, others stay.
            registrations.insert_or_assign(key, value);
        }
    }

    // The stored values only, without the registration layer.
    std::map<std::string, UserDefaultsValue, std::less<>> stored() const {
        std::lock_guard lock(mutex);
        return values;
    }

    std::size_t batchCount() const {
        std::lock_guard lock(mutex);
        return batches.size();
    }

    std::vector<std::vector<UserDefaultsChange>> appliedBatches() const {
        std::lock_guard lock(mutex);
        return batches;
    }

private:
    mutable std::mutex mutex;
    std::map<std::string, UserDefaultsValue, std::less<>> values;
    std::map<std::string, UserDefaultsValue, std::less<>> registrations;
    std::vector<std::vector<UserDefaultsChange>> batches;
};

} // namespace torrivane::testing
