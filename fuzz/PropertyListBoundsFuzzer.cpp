// The property-list bounds check on any bytes. Whatever it lets through,
// libplist parses into a tree within the same bounds: the check is what keeps
// the parser's recursion and its copies of shared objects finite.
#include <plist/plist.h>

#include "FuzzSupport.h"
#include "platform/PropertyListBounds.h"
#include "platform/PropertyListNode.h"

using namespace torrivane;

namespace {

constexpr PropertyListBounds bounds{12, 2000};

struct Measure {
    std::size_t depth = 0; // containers inside one another
    std::size_t nodes = 0; // every node, dictionary keys included
};

void measure(plist_t node, std::size_t depth, Measure& result) {
    ++result.nodes;
    const plist_type type = plist_get_node_type(node);
    if (type != PLIST_ARRAY && type != PLIST_DICT) {
        return;
    }
    result.depth = std::max(result.depth, depth + 1);
    fuzzing::check(result.depth <= bounds.maximumDepth, "a tree within the bounds is no deeper");
    if (type == PLIST_ARRAY) {
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t index = 0; index < count; ++index) {
            measure(plist_array_get_item(node, index), depth + 1, result);
        }
        return;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (key == nullptr) {
            break;
        }
        std::free(key);
        ++result.nodes; // the key
        measure(value, depth + 1, result);
    }
    std::free(iterator);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view bytes = fuzzing::text(data, size);
    // The standard bounds run over every input, whatever it holds.
    const bool standard = propertyListWithinBounds(bytes, standardPropertyListBounds);
    if (!propertyListWithinBounds(bytes, bounds)) {
        return 0;
    }
    fuzzing::check(standard, "within small bounds is within the standard ones");
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    const OwnedPropertyListNode root(parsed);
    if (root) {
        Measure result;
        measure(root.get(), 0, result);
        fuzzing::check(result.nodes <= bounds.maximumValues, "a tree within the bounds holds no more values");
    }
    return 0;
}
