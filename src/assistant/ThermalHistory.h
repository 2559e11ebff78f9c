#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// What else was going on in a recorded cycle; set by the coordinator from the
// cycle's context and CPU consumers.
struct ThermalHistoryContextFlags {
    bool hasExternalDisplay = false;
    bool isProbableClamshell = false;
    bool isExternalPowerConnected = false;
    bool isLowPowerModeEnabled = false;
    bool isSustainedPressure = false;
    bool isIndexingOrSetupLikely = false;

    bool operator==(const ThermalHistoryContextFlags&) const = default;
};

// One recorded monitoring cycle, identified by its time. The constructor
// clamps and cleans; the fields hold values as stored, so a sample read from
// the history file keeps what the file says.
struct ThermalHistorySample {
    Date measuredAt{};
    ThermalLevel level = ThermalLevel::normal;
    int score = 0;
    std::optional<double> globalCPUPercent;
    std::optional<double> temperatureCelsius;
    std::optional<std::string> topOffenderLabel;
    std::optional<std::string> topOffenderBundleIdentifier;
    ThermalHistoryContextFlags contextFlags;

    ThermalHistorySample() = default;
    // Score to 0...100, CPU share to 0...100 (NaN to 0), label and bundle
    // identifier through their cleaning rules; the temperature as given.
    ThermalHistorySample(Date measuredAt, ThermalLevel level, int score, std::optional<double> globalCPUPercent,
                         std::optional<double> temperatureCelsius, const std::optional<std::string>& topOffenderLabel,
                         const std::optional<std::string>& topOffenderBundleIdentifier,
                         ThermalHistoryContextFlags contextFlags);

    Date id() const { return measuredAt; }

    // A consumer's display name as the history keeps it: trimmed, the last
    // piece after "/", "\" or ":", at most 48 characters; absent when blank.
    // Characters the history file cannot hold become U+FFFD, so what is
    // recorded is what the file gives back.
    static std::optional<std::string> sanitizedOffenderLabel(std::string_view label);

    // Trimmed, at most 128 characters of [A-Za-z0-9._-]; absent when blank or
    // when any other character is present.
    static std::optional<std::string> sanitizedBundleIdentifier(std::string_view bundleIdentifier);

    bool operator==(const ThermalHistorySample&) const = default;
};

// Seconds spent at each level.
struct ThermalLevelDurations {
    double normal = 0;
    double fair = 0;
    double serious = 0;
    double critical = 0;

    ThermalLevelDurations() = default;
    // Negative values and NaN become 0.
    ThermalLevelDurations(double normal, double fair, double serious, double critical);

    double duration(ThermalLevel level) const;
    double total() const { return normal + fair + serious + critical; }
    // Adds max(0, seconds); NaN adds nothing.
    void add(double seconds, ThermalLevel level);

    bool operator==(const ThermalLevelDurations&) const = default;
};

// The running summary of one calendar day.
struct ThermalDailySummary {
    std::string dayIdentifier; // "%04d-%02d-%02d" in the store's calendar
    ThermalLevelDurations levelDurations;
    std::int64_t throttlingEpisodeCount = 0;
    std::int64_t criticalEpisodeCount = 0;
    std::map<std::string, std::int64_t> topOffenderCounts; // per cleaned label, the samples naming it
    std::optional<std::map<std::string, std::string>> topOffenderBundleIdentifiers; // last identifier per label
    Date updatedAt{};

    ThermalDailySummary() = default;
    // Negative episode counts become 0.
    ThermalDailySummary(std::string dayIdentifier, ThermalLevelDurations levelDurations,
                        std::int64_t throttlingEpisodeCount, std::int64_t criticalEpisodeCount,
                        std::map<std::string, std::int64_t> topOffenderCounts,
                        std::optional<std::map<std::string, std::string>> topOffenderBundleIdentifiers, Date updatedAt);

    // A day with nothing recorded yet: zero durations and counts, both maps present and empty.
    static ThermalDailySummary empty(std::string dayIdentifier, Date updatedAt);

    // The label with the highest count; equal counts go to the label that sorts
    // first case-insensitively in the user's locale, and labels that order
    // finds equal ("Xcode", "xcode") to code-point order, so the map's own
    // order never decides. Absent when no label was counted.
    std::optional<std::string> topOffenderLabel() const;
    std::optional<std::string> topOffenderBundleIdentifier() const;

    bool operator==(const ThermalDailySummary&) const = default;
};

// What the Monitoring tab shows: the recorded samples (oldest first), today's
// summary and the time of the record or load, which is the chart's present.
struct ThermalMonitoringSnapshot {
    std::vector<ThermalHistorySample> samples;
    ThermalDailySummary todaySummary;
    Date measuredAt{};

    // No samples, day "unknown", everything dated at the start of 1970. Made
    // on first use and shared.
    static const ThermalMonitoringSnapshot& empty();

    bool operator==(const ThermalMonitoringSnapshot&) const = default;
};

} // namespace torrivane
