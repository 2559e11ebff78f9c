// The user-defaults file on any bytes. A file the store accepts is written
// back, after one more update, as a file the next launch accepts too, with
// every entry reading as it did: an update never costs the user a preference.
#include <cmath>
#include <plist/plist.h>

#include "FuzzSupport.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyListNode.h"
#include "platform/linux/PropertyListUserDefaults.h"

using namespace torrivane;

namespace {

// NaN compares unequal even to itself, so the plain comparison would report a NaN entry as lost.
// Two doubles that are both NaN therefore count as the same value. An entry missing on one side
// still differs.
bool sameValue(const std::optional<UserDefaultsValue>& left, const std::optional<UserDefaultsValue>& right) {
    if (left && right && std::holds_alternative<double>(*left) && std::holds_alternative<double>(*right) &&
        std::isnan(std::get<double>(*left)) && std::isnan(std::get<double>(*right))) {
        return true;
    }
    return left == right;
}

// The keys of the file's top dictionary, as libplist reads them.
std::vector<std::string> keys(std::string_view bytes) {
    std::vector<std::string> names;
    // Stays null when libplist cannot parse the bytes, and the result is then an empty list.
    // Otherwise the owned node below frees the tree on every return.
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    const OwnedPropertyListNode root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return names;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root.get(), &iterator);
    // The key is reset to null each round, because a null key after the call is what ends the
    // loop. Each key is a heap copy to free here, while the value still belongs to the dictionary.
    for (char* key = nullptr;; key = nullptr) {
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iterator, &key, &value);
        if (key == nullptr) {
            break;
        }
        names.emplace_back(key);
        std::free(key);
    }
    std::free(iterator);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view bytes = fuzzing::text(data, size);
    const auto file = fuzzing::scratchFolder() / "user-defaults.plist";
    std::error_code ignored;
    // Every input uses the same path, so a file set aside for an earlier input would upset the
    // either-or check below.
    std::filesystem::remove(AtomicFile::asidePath(file), ignored);
    fuzzing::writeFile(file, bytes);

    std::string written;
    // The update's document is caught in memory and reported as saved, so the input stays on disk
    // until it is replaced below.
    PropertyListUserDefaults defaults(file, [&](const std::filesystem::path&, std::string_view document) {
        written.assign(document);
        return true;
    });
    const bool accepted = std::filesystem::exists(file);
    fuzzing::check(accepted != std::filesystem::exists(AtomicFile::asidePath(file)),
                   "a file is either read or moved aside");
    defaults.set("torrivane.fuzz.update", UserDefaultsValue(true));
    fuzzing::check(!written.empty(), "an update writes the file");
    if (!accepted) {
        return 0;
    }

    fuzzing::writeFile(file, written);
    const PropertyListUserDefaults relaunched(file);
    fuzzing::check(std::filesystem::exists(file), "the file written is read at the next launch");
    for (const auto& key : keys(bytes)) {
        // This key holds the new value rather than the input's, so it says nothing about preserved
        // entries.
        if (key == "torrivane.fuzz.update") {
            continue;
        }
        if (!sameValue(defaults.object(key), relaunched.object(key))) {
            std::fprintf(stderr, "entry \"%s\" before the update, then in the file written:\n%s\n", key.c_str(),
                         written.c_str());
            fuzzing::fail("every entry survives an update");
        }
    }
    return 0;
}
