#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "assistant/GregorianCalendar.h"
#include "assistant/ThermalHistory.h"
#include "assistant/ThermalHistoryFile.h"
#include "platform/Date.h"

namespace torrivane {

// Keeps the last hour of samples and today's summary in
// "thermal-history.plist". Nothing is held in memory between calls: each
// record reads the whole file, folds the sample in and writes it back.
// Public calls are serialised, so it is callable from any thread.
class ThermalHistoryStore {
public:
    using Envelope = ThermalHistoryEnvelope;

    // No file location means `defaultFileURL()`. The window is at least 60 s,
    // the attribution gap at least 10 s. Touches no file.
    explicit ThermalHistoryStore(std::optional<std::filesystem::path> fileURL = std::nullopt,
                                 GregorianCalendar calendar = GregorianCalendar::current(),
                                 double historyDuration = 3600, double maximumAttributionGap = 300);

    // "<Application Support>/Torrivane/thermal-history.plist" of this process's user.
    static std::filesystem::path defaultFileURL();

    // Reads, updates and rewrites the file; the snapshot at the sample's time.
    ThermalMonitoringSnapshot record(const ThermalHistorySample& sample);
    // The file's history as of `now`; never writes.
    ThermalMonitoringSnapshot loadSnapshot(Date now);
    // Deletes the file and an unreadable one kept aside; a missing file is no error.
    void clear();

    // Today's summary for `now` (a fresh one when the stored one is of
    // another day or absent) and the samples in the window, sorted by time.
    Envelope normalized(Envelope envelope, Date now) const;
    // Folds one sample into its day's summary. Gaps are taken between the
    // whole seconds that the file keeps, so that the credited time adds up to
    // the time that passed.
    ThermalDailySummary updatedSummary(std::optional<ThermalDailySummary> summary,
                                       const std::optional<ThermalHistorySample>& previous,
                                       const ThermalHistorySample& sample) const;
    // The samples not earlier than `now` minus the window, in their order.
    std::vector<ThermalHistorySample> pruned(std::vector<ThermalHistorySample> samples, Date now) const;
    ThermalMonitoringSnapshot makeSnapshot(const Envelope& envelope, Date now) const;
    // "%04d-%02d-%02d" in the store's calendar.
    std::string dayIdentifier(Date date) const;

    // Stable: samples of equal time keep their stored order.
    static void sortSamples(std::vector<ThermalHistorySample>& samples);

    const std::filesystem::path& fileURL() const { return fileURL_; }
    double historyDuration() const { return historyDuration_; }
    double maximumAttributionGap() const { return maximumAttributionGap_; }
    const GregorianCalendar& calendar() const { return calendar_; }

private:
    struct LoadedEnvelope {
        Envelope envelope;
        bool unreadable = false; // a file exists but gives no envelope
    };

    LoadedEnvelope loadEnvelope() const;
    void saveEnvelope(const Envelope& envelope) const;

    const std::filesystem::path fileURL_;
    const GregorianCalendar calendar_;
    const double historyDuration_;
    const double maximumAttributionGap_;
    std::mutex mutex_;
};

} // namespace torrivane
