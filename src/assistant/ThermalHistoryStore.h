#pragma once

#include <cstdint>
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
// "thermal-history.plist". Each record folds the sample into the file's
// history and writes the whole file back. The file is the state: the envelope
// last written or read is kept only to spare decoding the same bytes again,
// and is used only while the file on disk is the one it came from.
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

    // What tells one file on disk from another: an atomic replace gives a
    // new inode, a write in place a new change time.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedNanoseconds = 0;

        bool operator==(const FileStamp&) const = default;
    };
    struct CachedEnvelope {
        FileStamp stamp;
        Envelope envelope;
    };

    static std::optional<FileStamp> stamp(const std::filesystem::path& path);
    // `takeKept`: the caller rewrites the file, so the kept envelope is
    // handed over rather than copied.
    LoadedEnvelope loadEnvelope(bool takeKept);
    void saveEnvelope(Envelope envelope);

    const std::filesystem::path fileURL_;
    const GregorianCalendar calendar_;
    const double historyDuration_;
    const double maximumAttributionGap_;
    std::mutex mutex_;
    std::optional<CachedEnvelope> cached_; // guarded by mutex_
};

} // namespace torrivane
