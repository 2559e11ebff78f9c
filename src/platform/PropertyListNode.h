#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <plist/plist.h>

namespace torrivane {

// Owns a libplist node and everything below it.
struct PropertyListNodeFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPropertyListNode = std::unique_ptr<void, PropertyListNodeFree>;

// An integer node's value as the format's signed 64-bit integer; nothing for
// any other node and for an integer beyond that range. libplist 2.2 parses a
// value above 2^63 - 1 (and one that does not fit 64 bits at all) as a
// 16-byte unsigned integer whose low bits read like a signed one.
std::optional<std::int64_t> propertyListSignedInteger(plist_t node);

} // namespace torrivane
