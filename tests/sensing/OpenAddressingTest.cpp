/*
 * Fills ValueSet to its full capacity and sends PositionIndex a run of equal hashes, checking that
 * insertion tells new entries from known ones and that searches for absent entries end with a
 * miss.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sensing/OpenAddressing.h"

namespace torrivane {
namespace {

TEST(OpenAddressing, ValueSetHoldsEachValueOnceUpToItsCapacity) {
    constexpr std::size_t capacity = 1000;
    ValueSet set(capacity);
    // Neighbouring ids, and values far apart that share their low bits.
    std::vector<std::uint64_t> values;
    for (std::uint64_t value = 1; value <= 900; ++value) {
        values.push_back(value);
    }
    for (std::uint64_t high = 1; high <= 100; ++high) {
        // These 100 values have their low 40 bits all zero, so a table that picked slots by low
        // bits alone would pile them up. With the 900 above they make exactly the capacity of
        // 1000.
        values.push_back(high << 40);
    }
    for (const auto value : values) {
        EXPECT_FALSE(set.contains(value)) << value;
        EXPECT_TRUE(set.insert(value)) << value;
    }
    for (const auto value : values) {
        EXPECT_TRUE(set.contains(value)) << value;
        EXPECT_FALSE(set.insert(value)) << value << " twice";
    }
    EXPECT_FALSE(set.contains(0));
    EXPECT_FALSE(set.contains(901));
}

TEST(OpenAddressing, PositionIndexFindsKeysWhoseHashesAllCollide) {
    // Every key under one hash near the end of the table: the probe wraps.
    const std::vector<std::string> keys{"a", "b", "c", "d", "e"};
    PositionIndex index(keys.size());
    const std::size_t hash = 15; // the last of the 16 slots
    // The index is given positions and no keys, so the caller supplies the test that compares the
    // key at a stored position.
    auto is = [&](const std::string& key) { return [&](std::size_t position) { return keys[position] == key; }; };
    for (std::size_t position = 0; position < keys.size(); ++position) {
        EXPECT_EQ(index.findOrInsert(hash, position, is(keys[position])), std::make_pair(position, true));
    }
    for (std::size_t position = 0; position < keys.size(); ++position) {
        // The offered 99 must be ignored for a known key. Were it stored, a later comparison would
        // read keys[99], past the five entries.
        EXPECT_EQ(index.findOrInsert(hash, 99, is(keys[position])), std::make_pair(position, false));
        EXPECT_EQ(index.find(hash, is(keys[position])), position);
    }
    EXPECT_EQ(index.find(hash, is("f")), std::nullopt);
    // The key was stored under hash 15, so asking with another hash must miss it.
    EXPECT_EQ(index.find(3, is("a")), std::nullopt);
}

} // namespace
} // namespace torrivane
