#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torrivane {

// The per-user key-value store of preferences. Values are typed (a Bool is not
// the number 1, the number 90 is not the text "90"), so readers can tell what
// was stored and fall back when it is of the wrong kind.
using UserDefaultsValue = std::variant<bool, std::int64_t, double, std::string>;

// One write: a value to store under `key`, or none to remove the key.
struct UserDefaultsChange {
    std::string key;
    std::optional<UserDefaultsValue> value;

    bool operator==(const UserDefaultsChange&) const = default;
};

// Stored values persist across launches; registered values are factory values
// that live only in the process and answer for keys nothing was stored under.
// Implementations serialise their own calls and may be used from any thread.
// Writes report nothing: a store that cannot persist keeps the values in memory.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value of `key`, else its registered value, else nothing.
    virtual std::optional<UserDefaultsValue> object(std::string_view key) const = 0;

    // Applies the changes in order as one update: a batch is persisted at once.
    virtual void apply(const std::vector<UserDefaultsChange>& changes) = 0;

    // Adds to (or replaces in) the registration layer, which is never stored.
    virtual void registerDefaults(const std::map<std::string, UserDefaultsValue, std::less<>>& values) = 0;

    void set(std::string_view key, UserDefaultsValue value) { apply({{std::string(key), std::move(value)}}); }
    void remove(std::string_view key) { apply({{std::string(key), std::nullopt}}); }

    // The string under `key`; nothing when the value is absent or of another kind.
    std::optional<std::string> string(std::string_view key) const {
        auto value = object(key);
        if (auto* text = value ? std::get_if<std::string>(&*value) : nullptr) {
            return std::move(*text);
        }
        return std::nullopt;
    }
};

} // namespace torrivane
