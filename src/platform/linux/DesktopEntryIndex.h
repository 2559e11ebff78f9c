#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ApplicationDirectory.h"

namespace torrivane {

// The installed desktop applications ("applications/*.desktop" in the data
// folders), indexed by desktop file id and by the executable each one starts.
// Entries are only read, never run. The index is built on first use and built
// again only when one of its folders changed. Calls may come from any thread.
class DesktopEntryIndex {
public:
    // Folders are machine paths, taken under `root`: the data folders in
    // order of precedence, and the folders searched for a program named
    // without a path. The folders are checked for changes at most once per
    // `changeCheckInterval`. A scan takes at most `maximumEntries` folder
    // entries (files and folders) in all.
    DesktopEntryIndex(std::filesystem::path root, std::vector<std::string> dataFolders,
                      std::vector<std::string> programFolders,
                      std::chrono::steady_clock::duration changeCheckInterval = std::chrono::seconds(1),
                      std::size_t maximumEntries = defaultMaximumEntries);

    // Far more than any machine installs, far less than a linked-in tree holds.
    static constexpr std::size_t defaultMaximumEntries = 20000;

    std::optional<DesktopApplication> application(std::string_view desktopFileIdentifier);
    std::optional<DesktopApplication> applicationStarting(std::string_view executablePath);

    // The keys of an entry's "[Desktop Entry]" group that we use, unescaped.
    struct Entry {
        std::string type;
        std::string name;
        std::string exec;
        std::string tryExec;
        std::string icon;
        bool hidden = false;
    };
    // Nothing when the text has no "[Desktop Entry]" group.
    static std::optional<Entry> parse(std::string_view text);

    // The program an Exec value starts: its first argument after unquoting,
    // looking through "env" and its assignments. Nothing when there is none or
    // when it is a shell, interpreter or launcher that starts other programs,
    // since it would claim every process of that program.
    static std::optional<std::string> execProgram(std::string_view exec);

    // Follows symbolic links component by component, taking absolute targets
    // under `root`; the machine path of the file reached, or nothing when
    // there is none.
    static std::optional<std::string> resolvedPath(const std::filesystem::path& root, std::string_view path);

private:
    struct FolderStamp {
        std::string path;
        bool exists = false;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t inode = 0;
        bool operator==(const FolderStamp&) const = default;
    };

    void refreshIfChanged();
    void rebuild();
    void scanFolder(const std::string& applicationsFolder, const std::string& relative, int depth);
    void addEntry(const std::string& identifier, const std::string& filePath);
    std::optional<std::string> programPath(std::string_view program) const;
    FolderStamp stamp(const std::string& path) const;

    std::filesystem::path root_;
    std::vector<std::string> dataFolders_;
    std::vector<std::string> programFolders_;
    std::chrono::steady_clock::duration changeCheckInterval_;
    std::size_t maximumEntries_;

    std::mutex mutex_;
    bool built_ = false;
    std::chrono::steady_clock::time_point lastCheck_{};
    std::vector<FolderStamp> stamps_;
    std::size_t entryCount_ = 0;                                // folder entries taken by this scan
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_; // device and inode of each folder scanned
    std::unordered_map<std::string, std::optional<DesktopApplication>> byIdentifier_; // absent: hidden
    std::unordered_map<std::string, std::string> identifierByExecutable_;
};

} // namespace torrivane
