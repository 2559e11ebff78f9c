#include "platform/PropertyListNode.h"

namespace torrivane {

std::optional<std::int64_t> propertyListSignedInteger(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) {
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    // A fresh node holding the same bits is 8 bytes long, so a wide one
    // compares unequal to it.
    const OwnedPropertyListNode reference(plist_new_uint(bits));
    if (!plist_compare_node_value(node, reference.get())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(bits);
}

} // namespace torrivane
