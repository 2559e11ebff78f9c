#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numeric.h"

namespace torrivane {

// One name in a folder with the file it names. The kernel gives a sysfs
// device that comes back a new inode, so a listing whose entries are the same
// names and identities still holds the same devices.
struct FolderEntry {
    std::string name;
    std::uint64_t identity = 0;

    bool operator==(const FolderEntry&) const = default;
};

// Reads small kernel and configuration files under a root folder ("/" on the
// machine, a fixture tree in tests). Everything read here is outside input:
// a missing, unreadable, oversized or malformed file gives no value, never an
// exception.
class FileSystemRoot {
public:
    explicit FileSystemRoot(std::filesystem::path root = "/");

    const std::filesystem::path& root() const { return root_; }

    // `relative` may start with "/"; it is always taken under the root. Under
    // any root but "/", symbolic links on the way are followed inside the
    // root: an absolute link starts again at the root and ".." stops there,
    // as if the root were "/" (a tree copied from a machine keeps links such
    // as /proc/device-tree -> /sys/firmware/devicetree/base). A path with too
    // many links gives an empty path, which nothing can read.
    std::filesystem::path resolve(std::string_view relative) const;

    // The path of `relative` under the root with every link resolved, as
    // the machine sees it ("/sys/devices/.../hwmon/hwmon2"); no value when
    // it cannot be resolved.
    std::optional<std::string> realPath(std::string_view relative) const;

    // The file's bytes, at most `maximumBytes` (more than that gives no value).
    std::optional<std::string> readText(std::string_view relative, std::size_t maximumBytes = 64 * 1024) const;

    // The first line with surrounding white space removed.
    std::optional<std::string> readLine(std::string_view relative) const;

    // A decimal integer filling the whole first line (sign allowed).
    std::optional<std::int64_t> readInteger(std::string_view relative) const;

    // The names in a folder, sorted; empty when it cannot be listed.
    std::vector<std::string> list(std::string_view relative) const;

    // The same listing with each entry's identity (its inode number).
    std::vector<FolderEntry> listEntries(std::string_view relative) const;

    // The names in a folder that start with `prefix`, sorted by their numeric
    // suffix where they have one ("thermal_zone2" before "thermal_zone10").
    std::vector<std::string> listNumbered(std::string_view relative, std::string_view prefix) const;

    // The numbers N, ascending, of the names "<prefix>N<suffix>" in a folder
    // ("temp1_input", "trip_point_0_type"); names with anything else between
    // prefix and suffix are left out.
    std::vector<std::int64_t> listNumbers(std::string_view relative, std::string_view prefix,
                                          std::string_view suffix) const;

    bool exists(std::string_view relative) const;

    // The same reads on a path `resolve` gave earlier, for readers that keep
    // the paths of the files they read again and again.
    static std::optional<std::string> readResolvedLine(const std::filesystem::path& resolved);
    static std::optional<std::int64_t> readResolvedInteger(const std::filesystem::path& resolved);

    // `names` that start with `prefix`, in the order `listNumbered` gives.
    static std::vector<std::string> numbered(std::vector<std::string> names, std::string_view prefix);

    // Pure parsing, also used on text read elsewhere. `parseInteger` allows
    // surrounding white space and a leading "+"; `parseDecimal` takes exactly
    // the digits (and a "-" for signed types) and nothing else.
    static std::optional<std::int64_t> parseInteger(std::string_view text);
    template <typename Integer> static std::optional<Integer> parseDecimal(std::string_view text) {
        return torrivane::parseDecimal<Integer>(text);
    }
    static std::string_view trimmed(std::string_view text);

private:
    // The components of `relative` under the root with links resolved
    // inside it; no value after too many links.
    std::optional<std::vector<std::string>> resolvedComponents(std::string_view relative) const;

    std::filesystem::path root_;
    bool isMachineRoot_ = false;
};

} // namespace torrivane
