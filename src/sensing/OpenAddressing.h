#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace torrivane {

// Hash tables in open addressing for one pass over a list: sized once for
// the most entries the pass can hold, at most half full, with no allocation
// per entry and no rehash.

// Slots for `entries` entries: a power of two, at least twice as many.
inline std::size_t slotCountFor(std::size_t entries) {
    std::size_t slots = 16;
    while (slots < 2 * entries) {
        slots *= 2;
    }
    return slots;
}

// A set of 64-bit values (process ids, addresses) for a pass that knows how
// many it will hold at most. The largest value marks an empty slot and
// cannot be stored; no 32-bit id and no address is that value.
class ValueSet {
public:
    explicit ValueSet(std::size_t capacity) : slots_(slotCountFor(capacity), empty) {}

    // False when the value was already there.
    bool insert(std::uint64_t value) {
        for (std::size_t slot = slotOf(value);; slot = (slot + 1) & (slots_.size() - 1)) {
            if (slots_[slot] == empty) {
                slots_[slot] = value;
                return true;
            }
            if (slots_[slot] == value) {
                return false;
            }
        }
    }

    bool contains(std::uint64_t value) const {
        for (std::size_t slot = slotOf(value); slots_[slot] != empty; slot = (slot + 1) & (slots_.size() - 1)) {
            if (slots_[slot] == value) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::uint64_t empty = std::numeric_limits<std::uint64_t>::max();

    // Fibonacci hashing spreads neighbouring ids and addresses.
    std::size_t slotOf(std::uint64_t value) const {
        return static_cast<std::size_t>((value * 0x9E37'79B9'7F4A'7C15ull) >> 32) & (slots_.size() - 1);
    }

    std::vector<std::uint64_t> slots_;
};

// Positions in a list by the hash of their key, for a pass that knows how
// many it will hold at most. `matches(position)` tells whether the entry at
// that position has the key looked for.
class PositionIndex {
public:
    explicit PositionIndex(std::size_t capacity) : slots_(slotCountFor(capacity), 0) {}

    // The position of the matching group, or `fresh` stored as a new one.
    template <typename Matches>
    std::pair<std::size_t, bool> findOrInsert(std::size_t hash, std::size_t fresh, Matches matches) {
        const auto mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = fresh + 1;
                return {fresh, true};
            }
            if (matches(slots_[slot] - 1)) {
                return {slots_[slot] - 1, false};
            }
        }
    }

    template <typename Matches> std::optional<std::size_t> find(std::size_t hash, Matches matches) const {
        const auto mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
            if (matches(slots_[slot] - 1)) {
                return slots_[slot] - 1;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::size_t> slots_; // position + 1; 0 is empty
};

} // namespace torrivane
