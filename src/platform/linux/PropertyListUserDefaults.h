#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <plist/plist.h>

#include "platform/UserDefaults.h"

namespace torrivane {

// The user defaults as a typed XML property list (a dictionary of Bool,
// integer, real and string entries), by default at
// $XDG_CONFIG_HOME/torrivane/user-defaults.plist. The file is read once, when
// the store is made; every update that changes something rewrites it
// atomically, readable by the user only, and after a failed write the next
// update writes again. Entries of other kinds (arrays, dates...) are kept as
// they are but read as nothing.
class PropertyListUserDefaults final : public UserDefaults {
public:
    // Writes the whole file; false when it could not be written.
    using FileWriter = std::function<bool(const std::filesystem::path&, std::string_view)>;

    // Without a file the values live in memory only. A file that exists but
    // cannot be read as a dictionary is moved aside as "<name>.corrupt" and the
    // store starts empty; when even that fails the file is never overwritten.
    explicit PropertyListUserDefaults(std::optional<std::filesystem::path> file, FileWriter writer = {});
    ~PropertyListUserDefaults() override;
    PropertyListUserDefaults(const PropertyListUserDefaults&) = delete;
    PropertyListUserDefaults& operator=(const PropertyListUserDefaults&) = delete;

    std::optional<UserDefaultsValue> object(std::string_view key) const override;
    void apply(const std::vector<UserDefaultsChange>& changes) override;
    void registerDefaults(const std::map<std::string, UserDefaultsValue, std::less<>>& values) override;

    // "<config>/torrivane/user-defaults.plist", where <config> is
    // `xdgConfigHome` when it is an absolute path, else "<home>/.config"; nothing
    // without an absolute home either.
    static std::optional<std::filesystem::path> standardLocation(const char* xdgConfigHome, const char* home);

    // The store of this user at the standard location (the home folder from
    // $HOME, else the password database), made on first use.
    static PropertyListUserDefaults& standard();

    // The largest file read; the defaults are a few hundred bytes.
    static constexpr std::size_t maximumFileBytes = 4 * 1024 * 1024;

private:
    void load();
    void persist();

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
    FileWriter writer_;
    bool mayWrite_ = true;
    bool unsaved_ = false;     // the last write failed
    plist_t stored_ = nullptr; // always a dictionary
    std::map<std::string, UserDefaultsValue, std::less<>> registered_;
};

} // namespace torrivane
