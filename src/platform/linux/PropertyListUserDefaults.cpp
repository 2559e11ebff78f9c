/*
 * Holds the user defaults in a libplist dictionary and mirrors that dictionary to a file.
 * Construction loads the file; after that, lookups try the stored dictionary first and then the
 * registered defaults, which are never written out. An update edits the stored dictionary in place
 * and, when needed, serialises all of it for the writer. One mutex guards both sets of values and
 * the write state, and the persisting step relies on its caller to hold it.
 */
#include "platform/linux/PropertyListUserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ApplicationSupportFolder.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyListBounds.h"
#include "platform/PropertyListNode.h"

namespace torrivane {

namespace {

// The caller owns the returned node and must either free it or hand it to a dictionary.
plist_t newNode(const UserDefaultsValue& value) {
    return std::visit(
        [](const auto& held) -> plist_t {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, bool>) {
                return plist_new_bool(held ? 1 : 0);
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                // The format's integers are signed 64-bit: libplist writes this bit pattern as the signed value.
                return plist_new_uint(static_cast<std::uint64_t>(held));
            } else if constexpr (std::is_same_v<Held, double>) {
                return plist_new_real(held);
            } else {
                return plist_new_string(held.c_str());
            }
        },
        value);
}

// The result is a copy, so it stays valid after the lock is released and the node is changed or
// freed.
std::optional<UserDefaultsValue> valueOf(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return UserDefaultsValue(flag != 0);
    }
    case PLIST_UINT: {
        if (const auto integer = propertyListSignedInteger(node)) {
            return UserDefaultsValue(*integer);
        }
        // An integer above the signed range is no 64-bit integer, so it is
        // given as the number it is.
        std::uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        // A double cannot hold every integer this large: 18446744073709551615 comes back as
        // 18446744073709551616.0.
        return UserDefaultsValue(static_cast<double>(bits));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return UserDefaultsValue(number);
    }
    case PLIST_STRING: {
        // The pointer refers to the node's own text, so it is copied and not freed.
        const char* text = plist_get_string_ptr(node, nullptr);
        return UserDefaultsValue(std::string(text ? text : ""));
    }
    default:
        return std::nullopt;
    }
}

// Kinds must match as well as values, so replacing the integer 1 with the real 1.0 or with true
// counts as a change.
bool sameValue(plist_t left, plist_t right) {
    return plist_get_node_type(left) == plist_get_node_type(right) && plist_compare_node_value(left, right);
}

} // namespace

// The empty dictionary exists before load runs, so stored_ is usable whichever way load returns.
// An empty writer is replaced by the atomic one.
PropertyListUserDefaults::PropertyListUserDefaults(std::optional<std::filesystem::path> file, FileWriter writer)
    : file_(std::move(file)), writer_(writer ? std::move(writer) : FileWriter(&AtomicFile::write)),
      stored_(plist_new_dict()) {
    load();
}

PropertyListUserDefaults::~PropertyListUserDefaults() {
    plist_free(stored_);
}

void PropertyListUserDefaults::load() {
    if (!file_) {
        return;
    }
    const auto bytes = AtomicFile::read(*file_, maximumFileBytes);
    if (!bytes) {
        struct stat status {};
        // lstat looks at the link itself, so a symbolic link whose target is gone does not pass
        // for a first launch. Any error other than ENOENT also falls through to the move below.
        if (::lstat(file_->c_str(), &status) != 0 && errno == ENOENT) {
            return; // first launch
        }
    } else if (!bytes->empty() && propertyListWithinBounds(*bytes, standardPropertyListBounds)) {
        // The bounds check comes first, so the parser only sees data that passed it. The size
        // limit on the read also keeps the length within 32 bits.
        plist_t parsed = nullptr;
        plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &parsed);
        if (parsed != nullptr && plist_get_node_type(parsed) == PLIST_DICT) {
            plist_free(stored_);
            stored_ = parsed;
            return;
        }
        // A root of another kind, such as an array, is released here and then treated like a
        // failed parse.
        plist_free(parsed);
    }
    // Unreadable: keep it for the user to inspect before starting afresh, and
    // never write over it when it cannot be moved.
    mayWrite_ = AtomicFile::moveAside(*file_);
}

std::optional<UserDefaultsValue> PropertyListUserDefaults::object(std::string_view key) const {
    // The dictionary lookup needs a terminated string, which a string_view does not promise.
    const std::string name(key);
    std::lock_guard lock(mutex_);
    // A stored entry hides the registered default even when it is of a kind that valueOf cannot
    // return; the answer is then nothing.
    if (plist_t node = plist_dict_get_item(stored_, name.c_str())) {
        return valueOf(node);
    }
    if (auto found = registered_.find(key); found != registered_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void PropertyListUserDefaults::apply(const std::vector<UserDefaultsChange>& changes) {
    // Held for the whole batch and its write, so readers see all of the changes or none, and the
    // batch costs at most one write.
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const auto& change : changes) {
        plist_t existing = plist_dict_get_item(stored_, change.key.c_str());
        if (!change.value) {
            if (existing != nullptr) {
                plist_dict_remove_item(stored_, change.key.c_str());
                changed = true;
            }
            continue;
        }
        plist_t node = newNode(*change.value);
        // Setting an equal value is no change and causes no write. The new node was not handed
        // over, so it must be freed here.
        if (existing != nullptr && sameValue(existing, node)) {
            plist_free(node);
            continue;
        }
        plist_dict_set_item(stored_, change.key.c_str(), node); // takes the node, frees the old one
        changed = true;
    }
    if (changed || unsaved_) {
        persist();
    }
}

void PropertyListUserDefaults::registerDefaults(const std::map<std::string, UserDefaultsValue, std::less<>>& values) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) {
        // A later registration replaces the value of the same key and leaves other keys alone.
        registered_.insert_or_assign(key, value);
    }
}

// The caller must hold mutex_. Returning early for a missing or protected file leaves unsaved_ as
// it is, so no retry is asked for.
void PropertyListUserDefaults::persist() {
    if (!file_ || !mayWrite_) {
        return;
    }
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(stored_, &xml, &length);
    // Failed serialisation counts as a failed write, so the next update tries again.
    if (xml == nullptr) {
        unsaved_ = true;
        return;
    }
    const std::string bytes(xml, length);
    plist_to_xml_free(xml);
    // A failed write keeps the values in memory, and there is no one to tell;
    // the next update writes them again even when it changes nothing itself.
    unsaved_ = !writer_(*file_, bytes);
}

std::optional<std::filesystem::path> PropertyListUserDefaults::standardLocation(const char* xdgConfigHome,
                                                                                const char* home) {
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    const auto text = [](const char* value) {
        return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
    };
    const std::filesystem::path config = configurationFolder(text(xdgConfigHome), text(home));
    if (config.empty()) {
        return std::nullopt;
    }
    return config / "torrivane" / "user-defaults.plist";
}

PropertyListUserDefaults& PropertyListUserDefaults::standard() {
    // The static is initialised once, even when several threads make the first call together, so
    // the environment is read only then.
    static PropertyListUserDefaults store([] {
        const std::optional<std::string> home = homeFolder();
        return standardLocation(std::getenv("XDG_CONFIG_HOME"), home ? home->c_str() : nullptr);
    }());
    return store;
}

} // namespace torrivane
