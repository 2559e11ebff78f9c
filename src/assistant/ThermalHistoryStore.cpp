/*
 * Folds each thermal sample into a history that lives on disk and gives the caller a snapshot of
 * the result. A recording loads the envelope, fits it to the sample's day and window, updates the
 * summary, appends and prunes, then saves; a plain load stops after the fitting step and leaves
 * the file alone. Calls that touch the file hold mutex_ from start to end, and the private load
 * and save steps rely on that. The stamp compared on loading lets a change made by another process
 * lead to a fresh decode.
 */
#include "assistant/ThermalHistoryStore.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "base/Numeric.h"
#include "platform/ApplicationSupportFolder.h"
#include "platform/AtomicFile.h"

namespace torrivane {

// Values under the floors are raised, so a duration of 5 becomes 60 and a gap of 0 becomes 10. An
// empty path, given or by default, means that nothing is saved.
ThermalHistoryStore::ThermalHistoryStore(std::optional<std::filesystem::path> fileURL, GregorianCalendar calendar,
                                         double historyDuration, double maximumAttributionGap)
    : fileURL_(fileURL ? std::move(*fileURL) : defaultFileURL()), calendar_(std::move(calendar)),
      historyDuration_(atLeast(historyDuration, 60)), maximumAttributionGap_(atLeast(maximumAttributionGap, 10)) {}

std::filesystem::path ThermalHistoryStore::defaultFileURL() {
    const std::filesystem::path folder = applicationSupportFolder();
    if (folder.empty()) {
        return {}; // no home folder at all: keep no history rather than write into the working folder
    }
    return folder / "Torrivane" / "thermal-history.plist";
}

ThermalMonitoringSnapshot ThermalHistoryStore::record(const ThermalHistorySample& sample) {
    const std::lock_guard lock(mutex_);
    const Date now = sample.measuredAt;
    LoadedEnvelope loaded = loadEnvelope(true);
    Envelope envelope = normalized(std::move(loaded.envelope), now);
    std::optional<ThermalHistorySample> previous;
    // The samples were sorted by normalized, so the last is the latest whatever order the file
    // had. After a pause longer than the window none is left and the new sample has no
    // predecessor.
    if (!envelope.samples.empty()) {
        previous = envelope.samples.back();
    }
    envelope.todaySummary = updatedSummary(std::move(envelope.todaySummary), previous, sample);
    envelope.samples.push_back(sample);
    envelope.samples = pruned(std::move(envelope.samples), now);
    // An unreadable file is kept as "<name>.corrupt" before it is replaced;
    // when it cannot be moved, it is not overwritten either.
    ThermalMonitoringSnapshot snapshot = makeSnapshot(envelope, now);
    if (!loaded.unreadable || AtomicFile::moveAside(fileURL_)) {
        saveEnvelope(std::move(envelope));
    }
    // Returned whether or not the save took place, so the caller sees the sample's effect even
    // when the file cannot be written.
    return snapshot;
}

ThermalMonitoringSnapshot ThermalHistoryStore::loadSnapshot(Date now) {
    const std::lock_guard lock(mutex_);
    // Pruning and the change of day apply to a copy; the file and cached_ keep the older state
    // until the next record.
    return makeSnapshot(normalized(loadEnvelope(false).envelope, now), now);
}

void ThermalHistoryStore::clear() {
    const std::lock_guard lock(mutex_);
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, so the second one still
    // runs.
    std::filesystem::remove(fileURL_, ignored);
    // A history the user turns off is gone, also the copy of an unreadable file kept aside.
    std::filesystem::remove(AtomicFile::asidePath(fileURL_), ignored);
    cached_.reset();
}

ThermalHistoryStore::Envelope ThermalHistoryStore::normalized(Envelope envelope, Date now) const {
    const std::string today = dayIdentifier(now);
    if (!envelope.todaySummary || envelope.todaySummary->dayIdentifier != today) {
        envelope.todaySummary = ThermalDailySummary::empty(today, now);
    }
    envelope.samples = pruned(std::move(envelope.samples), now);
    sortSamples(envelope.samples);
    return envelope;
}

ThermalDailySummary ThermalHistoryStore::updatedSummary(std::optional<ThermalDailySummary> summary,
                                                        const std::optional<ThermalHistorySample>& previous,
                                                        const ThermalHistorySample& sample) const {
    const std::string day = dayIdentifier(sample.measuredAt);
    ThermalDailySummary result = summary && summary->dayIdentifier == day
                                     ? std::move(*summary)
                                     : ThermalDailySummary::empty(day, sample.measuredAt);
    // Samples on either side of midnight are not linked: the time between them goes to neither
    // day, and pressure that lasts past midnight counts as an episode of the new day too.
    const bool previousCounts = previous && dayIdentifier(previous->measuredAt) == result.dayIdentifier;
    const bool sustained = sample.contextFlags.isSustainedPressure;
    const bool critical = sample.level == ThermalLevel::critical;
    if (previousCounts) {
        // Both times as the file keeps them: a gap measured from a fractional
        // time to a truncated one would be too long by the fraction.
        const double gap = secondsSince1970(ThermalHistoryFile::storedDate(sample.measuredAt)) -
                           secondsSince1970(ThermalHistoryFile::storedDate(previous->measuredAt));
        // The time goes to the level that held until now, the previous sample's. With a limit of
        // 300, a gap of 300 s is credited in full and one of 301 s not at all. A gap of zero or
        // less, as after the clock was set back, adds nothing.
        if (gap > 0 && gap <= maximumAttributionGap_) {
            result.levelDurations.add(gap, previous->level);
        }
        // Only the step into a state opens an episode: critical, critical, not critical, critical
        // within one day gives two.
        if (sustained && !previous->contextFlags.isSustainedPressure) {
            result.throttlingEpisodeCount = saturatingAdd<std::int64_t>(result.throttlingEpisodeCount, 1);
        }
        if (critical && previous->level != ThermalLevel::critical) {
            result.criticalEpisodeCount = saturatingAdd<std::int64_t>(result.criticalEpisodeCount, 1);
        }
    } else {
        if (sustained) {
            result.throttlingEpisodeCount = saturatingAdd<std::int64_t>(result.throttlingEpisodeCount, 1);
        }
        if (critical) {
            result.criticalEpisodeCount = saturatingAdd<std::int64_t>(result.criticalEpisodeCount, 1);
        }
    }
    if (sample.topOffenderLabel) {
        auto& count = result.topOffenderCounts[*sample.topOffenderLabel];
        count = saturatingAdd<std::int64_t>(count, 1);
        // The latest identifier for a label replaces the earlier one; a sample without an
        // identifier leaves it in place.
        if (sample.topOffenderBundleIdentifier) {
            if (!result.topOffenderBundleIdentifiers) {
                result.topOffenderBundleIdentifiers.emplace();
            }
            (*result.topOffenderBundleIdentifiers)[*sample.topOffenderLabel] = *sample.topOffenderBundleIdentifier;
        }
    }
    result.updatedAt = sample.measuredAt;
    return result;
}

std::vector<ThermalHistorySample> ThermalHistoryStore::pruned(std::vector<ThermalHistorySample> samples,
                                                              Date now) const {
    const double oldest = secondsSince1970(now) - historyDuration_;
    // The negated test also drops a time that is not a number, which a plain "less than" would
    // keep. With now at 7200 and a window of 3600, a sample at exactly 3600 stays, and so do
    // samples later than now.
    std::erase_if(samples, [oldest](const ThermalHistorySample& sample) {
        return !(secondsSince1970(sample.measuredAt) >= oldest);
    });
    return samples;
}

ThermalMonitoringSnapshot ThermalHistoryStore::makeSnapshot(const Envelope& envelope, Date now) const {
    return ThermalMonitoringSnapshot{
        envelope.samples,
        envelope.todaySummary ? *envelope.todaySummary : ThermalDailySummary::empty(dayIdentifier(now), now), now};
}

std::string ThermalHistoryStore::dayIdentifier(Date date) const {
    const auto components = calendar_.dayComponents(date);
    // Room for three ints of up to 11 characters, two dashes and the terminator, 36 in all.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", components.year, components.month, components.day);
    return text;
}

void ThermalHistoryStore::sortSamples(std::vector<ThermalHistorySample>& samples) {
    std::stable_sort(samples.begin(), samples.end(),
                     [](const ThermalHistorySample& left, const ThermalHistorySample& right) {
                         return secondsSince1970(left.measuredAt) < secondsSince1970(right.measuredAt);
                     });
}

std::optional<ThermalHistoryStore::FileStamp> ThermalHistoryStore::stamp(const std::filesystem::path& path) {
    struct stat status {};
    // Without a stamp the kept envelope is neither used nor filled.
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
    return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_size),
                     status.st_mtim.tv_sec * nanosecondsPerSecond + status.st_mtim.tv_nsec,
                     status.st_ctim.tv_sec * nanosecondsPerSecond + status.st_ctim.tv_nsec};
}

ThermalHistoryStore::LoadedEnvelope ThermalHistoryStore::loadEnvelope(bool takeKept) {
    // Stamped before reading: a file replaced in between is then read again next time.
    const auto before = stamp(fileURL_);
    if (before && cached_ && cached_->stamp == *before) {
        if (!takeKept) {
            return {cached_->envelope, false};
        }
        LoadedEnvelope loaded{std::move(cached_->envelope), false};
        // The envelope was moved out, so leaving the entry would offer a hollow one under a
        // matching stamp. If no save follows, the next load decodes the file again.
        cached_.reset();
        return loaded;
    }
    cached_.reset();
    const auto bytes = AtomicFile::read(fileURL_, ThermalHistoryFile::maximumBytes);
    if (bytes) {
        if (auto envelope = ThermalHistoryFile::decode(*bytes)) {
            // Kept as decoded, before normalising, so that each later call can apply its own time.
            if (before) {
                cached_ = CachedEnvelope{*before, *envelope};
            }
            return {std::move(*envelope), false};
        }
        return {Envelope{}, true};
    }
    // Not read: either there is no file, or one that is too large or cannot be opened.
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link counts as an existing file.
    const bool exists =
        std::filesystem::symlink_status(fileURL_, error).type() != std::filesystem::file_type::not_found && !error;
    return {Envelope{}, exists};
}

void ThermalHistoryStore::saveEnvelope(Envelope envelope) {
    cached_.reset();
    if (fileURL_.empty()) {
        return;
    }
    const std::string document = ThermalHistoryFile::encode(envelope);
    // A failed write leaves the old file as it was, to be read again.
    if (!document.empty() && AtomicFile::write(fileURL_, document)) {
        // Stamped after the write, which changes the file's identity. The kept envelope still has
        // its fractional times while the file has whole seconds, hence the stored dates in
        // updatedSummary.
        if (const auto written = stamp(fileURL_)) {
            cached_ = CachedEnvelope{*written, std::move(envelope)};
        }
    }
}

} // namespace torrivane
