/*
 * Builds the records of the thermal history and answers questions about a day's summary. The
 * constructors with arguments clamp numbers, and the sample's also cleans its two texts, while a
 * default-built record whose fields are set one by one passes none of these rules. Durations are
 * kept per level and reached through one shared lookup for reading and adding. The day's top
 * identifier is found by way of its top label, so the two belong together.
 */
#include "assistant/ThermalHistory.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Numeric.h"
#include "base/UnicodeText.h"

namespace torrivane {

namespace {

constexpr std::size_t maximumLabelCharacters = 48;
constexpr std::size_t maximumBundleIdentifierCharacters = 128;

// The spelled-out ASCII ranges do not depend on the C locale. The bytes of a multi-byte UTF-8
// character fall outside all of them, so text that contains one is refused.
bool isBundleIdentifierCharacter(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '.' || character == '_' || character == '-';
}

double nonNegativeSeconds(double seconds) {
    // NaN needs its own test: std::max returns its first argument when the comparison is false, so
    // NaN would pass through it.
    return std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
}

// True when `left` should be named before `right` among equal counts.
bool labelPrecedes(const std::string& left, const std::string& right) {
    // The byte comparison settles labels that differ only in case: "Xcode" comes before "xcode"
    // because X is 0x58 and x is 0x78. Two different labels therefore always have an order.
    const int order = localizedCaseInsensitiveCompare(left, right);
    if (order != 0) {
        return order < 0;
    }
    return left < right; // bytes of UTF-8 sort as code points
}

// The field of one level, for reading and for adding.
template <typename Durations> auto& secondsAt(Durations& durations, ThermalLevel level) {
    // As a template this serves const and non-const durations and returns a matching reference.
    // Critical is returned after the switch, which gives every path a result.
    switch (level) {
    case ThermalLevel::normal:
        return durations.normal;
    case ThermalLevel::fair:
        return durations.fair;
    case ThermalLevel::serious:
        return durations.serious;
    case ThermalLevel::critical:
        break;
    }
    return durations.critical;
}

} // namespace

ThermalHistorySample::ThermalHistorySample(Date measuredAt_, ThermalLevel level_, int score_,
                                           std::optional<double> globalCPUPercent_,
                                           std::optional<double> temperatureCelsius_,
                                           const std::optional<std::string>& topOffenderLabel_,
                                           const std::optional<std::string>& topOffenderBundleIdentifier_,
                                           ThermalHistoryContextFlags contextFlags_)
    : measuredAt(measuredAt_), level(level_), score(clampedInteger(score_, 0, 100)),
      temperatureCelsius(temperatureCelsius_), contextFlags(contextFlags_) {
    // An absent share stays absent and does not turn into 0, which would read as an idle
    // processor.
    if (globalCPUPercent_) {
        globalCPUPercent = clampedDouble(*globalCPUPercent_, 0.0, 100.0);
    }
    if (topOffenderLabel_) {
        topOffenderLabel = sanitizedOffenderLabel(*topOffenderLabel_);
    }
    if (topOffenderBundleIdentifier_) {
        topOffenderBundleIdentifier = sanitizedBundleIdentifier(*topOffenderBundleIdentifier_);
    }
}

std::optional<std::string> ThermalHistorySample::sanitizedOffenderLabel(std::string_view label) {
    const std::string valid = validUTF8(label);
    // The views below point into `valid`, which must therefore stay a named local until the result
    // has been built.
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(valid);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // The separators are ASCII, so a byte search in valid UTF-8 cannot hit the inside of a
    // character. For " /Applications/Editor.app " the trimmed text is cut after the last slash and
    // gives "Editor.app".
    const std::size_t separator = trimmed.find_last_of("/\\:");
    const std::string_view lastPiece = separator == std::string_view::npos ? trimmed : trimmed.substr(separator + 1);
    // Cut first, then replace: the cut counts characters as the label has them.
    return xmlSafeText(characterPrefix(lastPiece, maximumLabelCharacters));
}

std::optional<std::string> ThermalHistorySample::sanitizedBundleIdentifier(std::string_view bundleIdentifier) {
    const std::string valid = validUTF8(bundleIdentifier);
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(valid);
    // An identifier is refused as a whole, not repaired: "com.example.my app" fails for its space.
    // The test covers the full trimmed text before the cut, so a bad character beyond the limit
    // also counts.
    if (trimmed.empty() || !std::all_of(trimmed.begin(), trimmed.end(), isBundleIdentifierCharacter)) {
        return std::nullopt;
    }
    // Only ASCII is left, so characters are bytes.
    return std::string(trimmed.substr(0, maximumBundleIdentifierCharacters));
}

ThermalLevelDurations::ThermalLevelDurations(double normal_, double fair_, double serious_, double critical_)
    : normal(nonNegativeSeconds(normal_)), fair(nonNegativeSeconds(fair_)), serious(nonNegativeSeconds(serious_)),
      critical(nonNegativeSeconds(critical_)) {}

double ThermalLevelDurations::duration(ThermalLevel level) const {
    return secondsAt(*this, level);
}

void ThermalLevelDurations::add(double seconds, ThermalLevel level) {
    // No call can make a level's seconds smaller, and a single NaN cannot spoil the running total.
    secondsAt(*this, level) += nonNegativeSeconds(seconds);
}

// Only the two episode counts are clamped here. The maps are taken as given, so cleaning the
// labels is up to the caller.
ThermalDailySummary::ThermalDailySummary(
    std::string dayIdentifier_, ThermalLevelDurations levelDurations_, std::int64_t throttlingEpisodeCount_,
    std::int64_t criticalEpisodeCount_, std::map<std::string, std::int64_t> topOffenderCounts_,
    std::optional<std::map<std::string, std::string>> topOffenderBundleIdentifiers_, Date updatedAt_)
    : dayIdentifier(std::move(dayIdentifier_)), levelDurations(levelDurations_),
      throttlingEpisodeCount(std::max<std::int64_t>(throttlingEpisodeCount_, 0)),
      criticalEpisodeCount(std::max<std::int64_t>(criticalEpisodeCount_, 0)),
      topOffenderCounts(std::move(topOffenderCounts_)),
      topOffenderBundleIdentifiers(std::move(topOffenderBundleIdentifiers_)), updatedAt(updatedAt_) {}

// The identifier map is present though empty. The history file then holds an empty dictionary for
// it, where an absent map would leave the key out.
ThermalDailySummary ThermalDailySummary::empty(std::string dayIdentifier, Date updatedAt) {
    return ThermalDailySummary(std::move(dayIdentifier), ThermalLevelDurations{}, 0, 0, {},
                               std::map<std::string, std::string>{}, updatedAt);
}

std::optional<std::string> ThermalDailySummary::topOffenderLabel() const {
    const std::pair<const std::string, std::int64_t>* best = nullptr;
    // The map runs in byte order, so equal counts need the explicit tie rule. With "Gamma" 5,
    // "alpha" 3 and "beta" 5, "Gamma" leads at first and "beta" then replaces it, because it sorts
    // earlier when case is ignored.
    for (const auto& entry : topOffenderCounts) {
        if (best == nullptr || entry.second > best->second ||
            (entry.second == best->second && labelPrecedes(entry.first, best->first))) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->first;
}

std::optional<std::string> ThermalDailySummary::topOffenderBundleIdentifier() const {
    // The result is also absent when the top label has no identifier; the search does not move on
    // to the next label.
    const auto label = topOffenderLabel();
    if (!label || !topOffenderBundleIdentifiers) {
        return std::nullopt;
    }
    const auto found = topOffenderBundleIdentifiers->find(*label);
    if (found == topOffenderBundleIdentifiers->end()) {
        return std::nullopt;
    }
    return found->second;
}

const ThermalMonitoringSnapshot& ThermalMonitoringSnapshot::empty() {
    // A function-local static is initialized exactly once, even with several threads calling, and
    // the returned reference stays valid until the program ends.
    static const ThermalMonitoringSnapshot shared{{}, ThermalDailySummary::empty("unknown", Date{}), Date{}};
    return shared;
}

} // namespace torrivane
