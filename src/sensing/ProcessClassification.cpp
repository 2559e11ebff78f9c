/*
 * Sorts a process reading into a category by a fixed order of tests in which the first match wins.
 * Exact name sets come first, then the system flag, then substring lists tried against the bundle
 * identifier, display name and process name. The tables are lower case, so each string is
 * lower-cased before it is compared. The sets are function-local statics handed out by reference,
 * and one of them is built from two others on first use.
 */
#include "sensing/ProcessClassification.h"

#include <string>

#include "sensing/ProcessOffenderAggregator.h"
#include "base/UnicodeText.h"

namespace torrivane {

namespace {

template <std::size_t Count>
bool containsAny(std::string_view text, const std::array<std::string_view, Count>& substrings) {
    for (const auto substring : substrings) {
        if (text.find(substring) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

template <std::size_t Count>
bool eitherContainsAny(std::string_view first, std::string_view second,
                       const std::array<std::string_view, Count>& substrings) {
    for (const auto substring : substrings) {
        if (first.find(substring) != std::string_view::npos || second.find(substring) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

const std::unordered_set<std::string_view>& indexingProcessNames() {
    static const std::unordered_set<std::string_view> names{
        "mds", "mds_stores", "mdworker", "mdworker_shared", "mdwrite", "spotlightknowledged",
    };
    return names;
}

const std::unordered_set<std::string_view>& softwareUpdateProcessNames() {
    static const std::unordered_set<std::string_view> names{
        "softwareupdated", "softwareupdate", "installd", "storeassetd", "assetcachelocatorservice", "mobileassetd",
    };
    return names;
}

const std::unordered_set<std::string_view>& securityProcessNames() {
    static const std::unordered_set<std::string_view> names{
        "syspolicyd",
        "trustd",
        "xprotectservice",
        "xprotectremediator",
    };
    return names;
}

const std::unordered_set<std::string_view>& backgroundServiceProcessNames() {
    // Copying the sets copies only views; the characters are string literals, which last as long
    // as the program.
    static const std::unordered_set<std::string_view> names = [] {
        std::unordered_set<std::string_view> both = softwareUpdateProcessNames();
        both.insert(securityProcessNames().begin(), securityProcessNames().end());
        return both;
    }();
    return names;
}

ProcessOffenderCategory ProcessOffenderAggregator::category(const ProcessCPUReading& reading) {
    const std::string name = lowercased(reading.name);
    // Must precede the keyword tests: "spotlightknowledged" contains "edge" and could otherwise
    // count as a browser.
    if (indexingProcessNames().contains(name)) {
        return ProcessOffenderCategory::indexingOrSetup;
    }
    if (backgroundServiceProcessNames().contains(name)) {
        return ProcessOffenderCategory::backgroundSystem;
    }
    const bool hasBundle = reading.appBundleIdentifier.has_value();
    // A system process that has a bundle goes on to the keyword tests, so one with
    // "com.apple.safari" still becomes a browser workload.
    if (!hasBundle && reading.isSystemProcess) {
        return ProcessOffenderCategory::system;
    }
    // A missing value becomes an empty string, in which no table entry is found.
    const std::string bundle = hasBundle ? lowercased(*reading.appBundleIdentifier) : std::string();
    const std::string display = reading.appDisplayName ? lowercased(*reading.appDisplayName) : std::string();
    // Browsers win over developer tools: a name holding both "chrome" and "node" stops here.
    if (containsAny(bundle, browserBundleIdentifiers) || eitherContainsAny(display, name, browserKeywords)) {
        return ProcessOffenderCategory::browserWorkload;
    }
    if (containsAny(bundle, developerBundleIdentifiers) || eitherContainsAny(display, name, developerKeywords)) {
        return ProcessOffenderCategory::developerWorkload;
    }
    // Without a bundle, only non-system processes get this far.
    return hasBundle ? ProcessOffenderCategory::userApplication : ProcessOffenderCategory::unknown;
}

} // namespace torrivane
