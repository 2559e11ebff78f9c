/*
 * Exercises the history store against real files: what a record adds to the samples and the day's
 * summary, what loading shows, and how damaged, oversized or foreign files are handled. Tests feed
 * samples at offsets from one base time, then compare the returned snapshot with the file decoded
 * again through the fixture. Recording is what changes the disk, while loading must leave it
 * alone. Since a record builds on the samples stored before it, the order of the calls in a test
 * is part of its meaning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "assistant/ThermalHistoryStore.h"
#include "platform/AtomicFile.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// 2025-03-07 10:11:12 UTC.
constexpr double baseTime = 1741342272;

// A sample `offset` seconds after baseTime.
ThermalHistorySample sample(double offset, ThermalLevel level = ThermalLevel::normal, bool sustained = false,
                            const std::optional<std::string>& label = std::nullopt,
                            const std::optional<std::string>& bundleIdentifier = std::nullopt) {
    // The other flags keep their defaults, so sustained pressure is the one context value that
    // differs between the samples here.
    ThermalHistoryContextFlags flags;
    flags.isSustainedPressure = sustained;
    return ThermalHistorySample(dateFromSecondsSince1970(baseTime + offset), level, 50, 12.5, 80.0, label,
                                bundleIdentifier, flags);
}

std::string contents(const std::filesystem::path& file) {
    return AtomicFile::read(file, 1 << 30).value_or("<missing>");
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no defined order, so they are sorted before a test
    // compares them with a list.
    std::sort(names.begin(), names.end());
    return names;
}

// The history path lies two folders below the temporary one, and neither exists at the start. A
// store must create both when it first writes, and tests can check that it has created nothing
// before.
class ThermalHistoryStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return directory.path() / "data" / "Torrivane" / "thermal-history.plist"; }
    ThermalHistoryStore makeStore(const std::filesystem::path& at) const {
        return ThermalHistoryStore(at, GregorianCalendar("UTC"), 3600, 300);
    }
    ThermalHistoryStore makeStore() const { return makeStore(file()); }
    // Reads the disk and not the store, so it shows what a later launch would find. A missing or
    // undecodable file gives schema version -1 and no samples, which fails a comparison instead of
    // dereferencing an empty optional.
    ThermalHistoryEnvelope stored() const {
        return ThermalHistoryFile::decode(contents(file())).value_or(ThermalHistoryEnvelope{-1, {}, std::nullopt});
    }

    testing::TemporaryDirectory directory;
};

TEST_F(ThermalHistoryStoreTest, FirstRecordCreatesAPrivateFileWithOneSampleAndItsDay) {
    ThermalHistoryStore store = makeStore();
    const auto snapshot =
        store.record(sample(0, ThermalLevel::critical, true, "/usr/bin/Builder", "com.example.builder"));

    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries. The
    // file must be open to its owner alone, and so must its folder, which needs the execute bit to
    // be entered.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const ThermalHistoryEnvelope envelope = stored();
    EXPECT_EQ(envelope.schemaVersion, 1);
    ASSERT_EQ(envelope.samples.size(), 1u);
    ASSERT_TRUE(envelope.todaySummary);
    const ThermalDailySummary& summary = *envelope.todaySummary;
    EXPECT_EQ(summary.dayIdentifier, "2025-03-07");
    // Time is credited between two samples, so a single one adds none. Episodes differ: with no
    // sample before it, a sustained or critical first sample already counts as the start of one.
    EXPECT_EQ(summary.levelDurations.total(), 0);
    EXPECT_EQ(summary.throttlingEpisodeCount, 1);
    EXPECT_EQ(summary.criticalEpisodeCount, 1);
    EXPECT_EQ(summary.topOffenderCounts, (std::map<std::string, std::int64_t>{{"Builder", 1}}));
    EXPECT_EQ(summary.topOffenderBundleIdentifier(), "com.example.builder");
    EXPECT_EQ(summary.updatedAt, dateFromSecondsSince1970(baseTime));

    // The snapshot returned must equal what was written, so a caller need not load the file again
    // after recording.
    EXPECT_EQ(snapshot.samples, envelope.samples);
    EXPECT_EQ(snapshot.todaySummary, summary);
    EXPECT_EQ(snapshot.measuredAt, dateFromSecondsSince1970(baseTime));

    const auto calm = makeStore(directory.path() / "other.plist").record(sample(0));
    EXPECT_EQ(calm.todaySummary.throttlingEpisodeCount, 0);
    EXPECT_EQ(calm.todaySummary.criticalEpisodeCount, 0);
}

TEST_F(ThermalHistoryStoreTest, TimeBetweenTwoSamplesBelongsToTheEarlierLevel) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(0, ThermalLevel::serious));
    const auto snapshot = store.record(sample(4, ThermalLevel::fair));
    // The constructor takes normal, fair, serious and critical in that order. The 4 seconds go to
    // "serious", which held until the second sample arrived; the "fair" sample has earned nothing
    // yet.
    EXPECT_EQ(snapshot.todaySummary.levelDurations, ThermalLevelDurations(0, 0, 4, 0));
    EXPECT_EQ(stored().todaySummary->levelDurations, ThermalLevelDurations(0, 0, 4, 0));
}

TEST_F(ThermalHistoryStoreTest, GapsAreCreditedUpToTheLimitInWholeSeconds) {
    struct Case {
        double first;
        double second;
        double credited;
    };
    // The gap is the difference of the stored whole seconds, not of the times passed in. For 0.1
    // and 300.9 that is 300 - 0, within the limit, though 300.8 seconds went by. A gap over the
    // limit is dropped entirely and not cut down to 300.
    const Case cases[] = {
        {0, 300, 300},     // exactly the limit
        {0, 301, 0},       // one second over
        {0.9, 300.2, 300}, // stored as 0 and 300: exactly the limit
        {0.1, 300.9, 300}, // 300.8 s of wall time, 300 whole seconds
        {0.9, 301.0, 0},   // 301 whole seconds
        {0, 0, 0},         // no gap
        {10, 4, 0},        // clock set back
    };
    int index = 0;
    for (const auto& testCase : cases) {
        // A separate file for each case keeps the samples and totals of one from leaking into the
        // next.
        ThermalHistoryStore store = makeStore(directory.path() / ("gap" + std::to_string(index++) + ".plist"));
        store.record(sample(testCase.first, ThermalLevel::serious));
        const auto snapshot = store.record(sample(testCase.second, ThermalLevel::critical, true));
        EXPECT_EQ(snapshot.todaySummary.levelDurations.serious, testCase.credited)
            << testCase.first << " -> " << testCase.second;
        // Episode edges count whatever the gap.
        EXPECT_EQ(snapshot.todaySummary.throttlingEpisodeCount, 1);
        EXPECT_EQ(snapshot.todaySummary.criticalEpisodeCount, 1);
    }
}

TEST_F(ThermalHistoryStoreTest, CreditedTimeAddsUpToTheTimeThatPassedAtFractionalTimes) {
    ThermalHistoryStore store = makeStore();
    // The uneven fractions would make an error build up over the run if gaps were rounded one by
    // one. With both ends cut to whole seconds, each gap is exactly 5.
    const double fractions[] = {0.13, 0.97, 0.5, 0.02, 0.71, 0.99, 0.3};
    const int count = 150;
    double first = 0;
    double last = 0;
    ThermalMonitoringSnapshot snapshot;
    for (int index = 0; index < count; ++index) {
        const double offset = index * 5.0 + fractions[index % 7];
        if (index == 0) {
            first = offset;
        }
        last = offset;
        snapshot = store.record(sample(offset, index % 3 == 0 ? ThermalLevel::fair : ThermalLevel::normal));
    }
    const double credited = snapshot.todaySummary.levelDurations.total();
    // The run goes from 0.13 to 745.5, so 149 gaps of 5 seconds give 745. That differs from the
    // real 745.37 by less than a second, however many samples lie between.
    EXPECT_EQ(credited, std::floor(baseTime + last) - std::floor(baseTime + first));
    EXPECT_LT(std::fabs(credited - (last - first)), 1.0);
}

TEST_F(ThermalHistoryStoreTest, FirstSampleAfterMidnightStartsTheNewDay) {
    ThermalHistoryStore store = makeStore();
    // 2025-03-07 23:59:58 UTC, then 00:00:03 the next day.
    const double lateEvening = 1741391998 - baseTime;
    store.record(sample(lateEvening, ThermalLevel::critical, true, "Builder"));
    // This sample continues the critical, sustained state from before midnight, yet the new day
    // counts it as an episode of its own. The 5 seconds across midnight are credited to neither
    // level of the new day.
    const auto snapshot = store.record(sample(lateEvening + 5, ThermalLevel::critical, true));
    const ThermalDailySummary& summary = snapshot.todaySummary;
    EXPECT_EQ(summary.dayIdentifier, "2025-03-08");
    EXPECT_EQ(summary.levelDurations.total(), 0);
    EXPECT_EQ(summary.throttlingEpisodeCount, 1);
    EXPECT_EQ(summary.criticalEpisodeCount, 1);
    EXPECT_TRUE(summary.topOffenderCounts.empty());
    // The summary starts over at midnight but the samples do not: they leave by age, and the first
    // is just 5 seconds old.
    EXPECT_EQ(snapshot.samples.size(), 2u);
}

TEST_F(ThermalHistoryStoreTest, AGapLongerThanTheWindowLeavesNoPreviousSample) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(0, ThermalLevel::serious, true));
    store.record(sample(5, ThermalLevel::serious, true));
    // With a window of 3600 seconds the cutoff is at second 6, so the samples at 0 and 5 are both
    // dropped. With no earlier sample left, the sustained state counts as a new episode, while the
    // 5 seconds credited before stay in the day's total.
    const auto snapshot = store.record(sample(3606, ThermalLevel::serious, true));
    ASSERT_EQ(snapshot.samples.size(), 1u);
    EXPECT_EQ(snapshot.samples[0].measuredAt, dateFromSecondsSince1970(baseTime + 3606));
    EXPECT_EQ(snapshot.todaySummary.throttlingEpisodeCount, 2);
    EXPECT_EQ(snapshot.todaySummary.levelDurations.total(), 5);
}

TEST_F(ThermalHistoryStoreTest, ASustainedStretchCountsOneEpisode) {
    ThermalHistoryStore store = makeStore();
    ThermalMonitoringSnapshot snapshot;
    // An episode is counted when sustained pressure begins, not for each sample that reports it,
    // so twelve in a row give one.
    for (int index = 0; index < 12; ++index) {
        snapshot = store.record(sample(index * 5.0, ThermalLevel::serious, true));
    }
    EXPECT_EQ(snapshot.todaySummary.throttlingEpisodeCount, 1);
    // The sample without sustained pressure ends the stretch; only then can the one at second 65
    // start a second episode.
    snapshot = store.record(sample(60, ThermalLevel::fair, false));
    snapshot = store.record(sample(65, ThermalLevel::serious, true));
    EXPECT_EQ(snapshot.todaySummary.throttlingEpisodeCount, 2);
    EXPECT_EQ(snapshot.todaySummary.criticalEpisodeCount, 0);
}

TEST_F(ThermalHistoryStoreTest, LabelsAreCountedWithTheirLastBundleIdentifier) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(0, ThermalLevel::normal, false, "Builder", "com.example.old"));
    store.record(sample(5, ThermalLevel::normal, false, "Builder", "com.example.new"));
    // A label that comes without an identifier must not erase the one already known, so
    // "com.example.new" stays.
    store.record(sample(10, ThermalLevel::normal, false, "Builder"));
    // An identifier without a label has nothing to be filed under and must appear in neither map.
    store.record(sample(15, ThermalLevel::normal, false, std::nullopt, "com.example.lonely"));
    const auto snapshot = store.record(sample(20, ThermalLevel::normal, false, "Viewer"));
    const std::map<std::string, std::int64_t> counts{{"Builder", 3}, {"Viewer", 1}};
    EXPECT_EQ(snapshot.todaySummary.topOffenderCounts, counts);
    const std::map<std::string, std::string> identifiers{{"Builder", "com.example.new"}};
    EXPECT_EQ(snapshot.todaySummary.topOffenderBundleIdentifiers, identifiers);
    EXPECT_EQ(snapshot.todaySummary.topOffenderLabel(), "Builder");
}

TEST_F(ThermalHistoryStoreTest, LoadingShowsTodayButNeverWrites) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(0, ThermalLevel::serious, false, "Builder"));
    store.record(sample(5, ThermalLevel::fair));
    const std::string before = contents(file());

    // The time passed in is what the snapshot reports as measured, even though the last sample is
    // 55 seconds older.
    const auto sameDay = store.loadSnapshot(dateFromSecondsSince1970(baseTime + 60));
    EXPECT_EQ(sameDay.samples.size(), 2u);
    EXPECT_EQ(sameDay.todaySummary, *stored().todaySummary);
    EXPECT_EQ(sameDay.measuredAt, dateFromSecondsSince1970(baseTime + 60));

    const Date nextNoon = dateFromSecondsSince1970(1741435200); // 2025-03-08 12:00:00 UTC
    // The samples are more than a day old by then, far outside the window, and the stored summary
    // belongs to another day. The snapshot shows an empty one for the new day, while the file
    // still holds the old.
    const auto tomorrow = store.loadSnapshot(nextNoon);
    EXPECT_TRUE(tomorrow.samples.empty());
    EXPECT_EQ(tomorrow.todaySummary, ThermalDailySummary::empty("2025-03-08", nextNoon));
    EXPECT_EQ(tomorrow.measuredAt, nextNoon);
    EXPECT_EQ(contents(file()), before);
    EXPECT_EQ(stored().todaySummary->dayIdentifier, "2025-03-07");
}

TEST_F(ThermalHistoryStoreTest, LoadingWithoutAFileGivesTodaysEmptySummary) {
    ThermalHistoryStore store = makeStore();
    const Date now = dateFromSecondsSince1970(baseTime);
    const auto snapshot = store.loadSnapshot(now);
    EXPECT_EQ(snapshot, (ThermalMonitoringSnapshot{{}, ThermalDailySummary::empty("2025-03-07", now), now}));
    // Creating the folder is left to the first write, so a load on a fresh system must leave no
    // trace.
    EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
}

TEST_F(ThermalHistoryStoreTest, AnOutOfOrderSampleIsAppendedThenSortedIntoPlace) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(10, ThermalLevel::serious, false, "ten"));
    // The new sample goes to the end even though it is the older one, and the snapshot shows that
    // order. Sorting takes place on the next record, before the previous sample is looked up.
    auto snapshot = store.record(sample(5, ThermalLevel::fair, false, "five"));
    ASSERT_EQ(snapshot.samples.size(), 2u);
    EXPECT_EQ(snapshot.samples[0].topOffenderLabel, "ten");
    EXPECT_EQ(snapshot.samples[1].topOffenderLabel, "five");
    EXPECT_EQ(snapshot.todaySummary.levelDurations.total(), 0); // a negative gap adds nothing

    snapshot = store.record(sample(15, ThermalLevel::normal, false, "fifteen"));
    std::vector<std::optional<std::string>> order;
    for (const auto& recorded : snapshot.samples) {
        order.push_back(recorded.topOffenderLabel);
    }
    EXPECT_EQ(order, (std::vector<std::optional<std::string>>{"five", "ten", "fifteen"}));
    // After sorting, "ten" is the last sample before 15, so "serious" gets 5 seconds. Without the
    // sort the previous sample would be "five", and 10 seconds would go to "fair".
    EXPECT_EQ(snapshot.todaySummary.levelDurations.serious, 5); // from "ten", the last after sorting
}

TEST_F(ThermalHistoryStoreTest, SortKeepsSamplesOfEqualTimeInStoredOrder) {
    std::vector<ThermalHistorySample> samples = {
        sample(5, ThermalLevel::normal, false, "b1"), sample(1, ThermalLevel::normal, false, "a"),
        sample(5, ThermalLevel::normal, false, "b2"), sample(5, ThermalLevel::normal, false, "b3"),
        sample(0, ThermalLevel::normal, false, "z")};
    // The three samples at second 5 must keep their relative order, which takes a stable sort.
    // Their labels are numbered in stored order to show it.
    ThermalHistoryStore::sortSamples(samples);
    std::vector<std::string> order;
    for (const auto& sorted : samples) {
        order.push_back(*sorted.topOffenderLabel);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "b1", "b2", "b3"}));
}

TEST_F(ThermalHistoryStoreTest, PrunesSamplesOlderThanTheWindowOnly) {
    const ThermalHistoryStore store = makeStore();
    const std::vector<ThermalHistorySample> samples = {sample(-1), sample(0), sample(3599), sample(4000)};
    // The cutoff is the given time less 3600 seconds, which is exactly baseTime. A sample on the
    // cutoff stays and one a second older goes.
    const auto kept = store.pruned(samples, dateFromSecondsSince1970(baseTime + 3600));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].measuredAt, dateFromSecondsSince1970(baseTime));
    EXPECT_EQ(kept[2].measuredAt, dateFromSecondsSince1970(baseTime + 4000)); // later samples stay
}

TEST_F(ThermalHistoryStoreTest, ClampsItsWindowAndGap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double duration;
        double gap;
        double storedDuration;
        double storedGap;
    };
    // The window cannot go below 60 seconds nor the gap below 10, and larger values pass
    // unchanged. NaN needs its own case because comparisons with it are false, so a careless clamp
    // could let it through.
    const Case cases[] = {{30, 5, 60, 10}, {nan, nan, 60, 10}, {7200, 600, 7200, 600}};
    for (const auto& testCase : cases) {
        const ThermalHistoryStore store(file(), GregorianCalendar("UTC"), testCase.duration, testCase.gap);
        EXPECT_EQ(store.historyDuration(), testCase.storedDuration);
        EXPECT_EQ(store.maximumAttributionGap(), testCase.storedGap);
    }
    const ThermalHistoryStore byDefault(file(), GregorianCalendar("UTC"));
    EXPECT_EQ(byDefault.historyDuration(), 3600);
    EXPECT_EQ(byDefault.maximumAttributionGap(), 300);
    EXPECT_FALSE(std::filesystem::exists(file().parent_path())); // construction touches no file

    // The requested 30 and 5 become 60 and 10. The 10-second gap is then just within the limit and
    // is credited in full; with the 5 asked for it would count as nothing.
    ThermalHistoryStore tight(file(), GregorianCalendar("UTC"), 30, 5);
    tight.record(sample(0, ThermalLevel::fair));
    const auto snapshot = tight.record(sample(10, ThermalLevel::fair));
    EXPECT_EQ(snapshot.todaySummary.levelDurations.fair, 10);
    // At second 70 the raised window reaches back to second 10, so that sample stays with the new
    // one and the sample at 0 goes. A window of 30 would leave just one.
    EXPECT_EQ(tight.record(sample(70, ThermalLevel::fair)).samples.size(), 2u);
}

TEST_F(ThermalHistoryStoreTest, ClearRemovesTheFileAndIgnoresAMissingOne) {
    ThermalHistoryStore store = makeStore();
    store.clear();
    store.record(sample(0));
    ASSERT_TRUE(std::filesystem::exists(file()));
    store.clear();
    EXPECT_FALSE(std::filesystem::exists(file()));
    store.clear();
}

TEST_F(ThermalHistoryStoreTest, ClearAlsoRemovesAnUnreadableFileKeptAside) {
    std::filesystem::create_directories(file().parent_path());
    { std::ofstream(file()) << "not a property list"; }
    ThermalHistoryStore store = makeStore();
    // Recording is what moves the unreadable file aside and writes a new one, so after this call
    // both files exist for clear to remove.
    store.record(sample(0));
    const std::filesystem::path aside = file().string() + ".corrupt";
    ASSERT_EQ(contents(aside), "not a property list");
    store.clear();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_FALSE(std::filesystem::exists(aside));
}

TEST_F(ThermalHistoryStoreTest, AnUnreadableFileIsMovedAsideOnceAndTheStoreKeepsRecording) {
    // The damaged inputs are made from a file the store wrote itself, so each text variant differs
    // from a valid one in just the way its name says.
    const std::string valid = [&] {
        ThermalHistoryStore scratch = makeStore(directory.path() / "scratch.plist");
        scratch.record(sample(0, ThermalLevel::fair, false, "Builder"));
        return contents(directory.path() / "scratch.plist");
    }();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"another format", "{\"samples\": []}"},
        {"binary garbage", std::string("bplist00\x01\x02\x03\x04", 12)},
        {"level out of range",
         [&] {
             std::string text = valid;
             // The search starts at the "level" key so that another integer of 1 elsewhere in the
             // file is not hit. "fair" is stored as 1, and 9 matches no level. The 20 is the
             // length of the element replaced.
             text.replace(text.find("<integer>1</integer>", text.find("<key>level</key>")), 20, "<integer>9</integer>");
             return text;
         }()},
        {"not UTF-8",
         [&] {
             std::string text = valid;
             // The literal is split because a hex escape takes as many hex digits as follow, and
             // the "de" of "der" would be read as part of it. The new text has the same 7 bytes,
             // two of which cannot occur in UTF-8.
             text.replace(text.find("Builder"), 7,
                          "Bu\xFF\xFE"
                          "der");
             return text;
         }()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        // A copy from an earlier failure already sits at this path. The later check of its
        // contents shows that the newer unreadable file replaces it.
        const std::filesystem::path aside = file().string() + ".corrupt";
        { std::ofstream(aside) << "an older copy"; }
        { std::ofstream(file(), std::ios::binary) << testCase.bytes; }

        ThermalHistoryStore store = makeStore();
        const Date now = dateFromSecondsSince1970(baseTime + 100);
        EXPECT_EQ(store.loadSnapshot(now).samples.size(), 0u);
        EXPECT_EQ(contents(file()), testCase.bytes); // loading moves nothing

        // The store moves the file aside, byte for byte, and starts a new history from this
        // sample. The next record finds that history readable and continues it, which is why 5
        // seconds are credited.
        store.record(sample(100, ThermalLevel::serious));
        EXPECT_EQ(contents(aside), testCase.bytes);
        EXPECT_EQ(stored().samples.size(), 1u);
        store.record(sample(105, ThermalLevel::serious));
        EXPECT_EQ(contents(aside), testCase.bytes); // once: a readable file is not moved again
        EXPECT_EQ(stored().samples.size(), 2u);
        EXPECT_EQ(stored().todaySummary->levelDurations.serious, 5);
    }
}

TEST_F(ThermalHistoryStoreTest, AFileTooLargeToReadIsMovedAsideWithoutBeingRead) {
    std::filesystem::create_directories(file().parent_path());
    // Extending an empty file with ftruncate gives it its size without filling the disk, as the
    // file system stores no blocks for the hole.
    const int descriptor = ::open(file().c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, 50 * 1024 * 1024), 0); // 50 MB, sparse
    ::close(descriptor);

    ThermalHistoryStore store = makeStore();
    const auto snapshot = store.record(sample(0));
    EXPECT_EQ(snapshot.samples.size(), 1u);
    // The full size at the new name shows that the file was renamed as a whole and not truncated
    // or copied in part.
    EXPECT_EQ(std::filesystem::file_size(file().string() + ".corrupt"), 50u * 1024 * 1024);
    EXPECT_EQ(stored().samples.size(), 1u);
}

TEST_F(ThermalHistoryStoreTest, AFailedWriteLeavesTheOldFileAndNoPartialOne) {
    ThermalHistoryStore store = makeStore();
    store.record(sample(0, ThermalLevel::serious));
    const std::string before = contents(file());

    // A disk that fills up: no file may grow past a few bytes.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored first, the write fails with an error that the store can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    // Just the soft limit is lowered, as an unprivileged process could not raise the hard one
    // again. 64 bytes is less than the history needs, so the write breaks off partway.
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const auto snapshot = store.record(sample(5, ThermalLevel::fair));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit is lifted before the handler comes back, so there is no moment when a write could
    // kill the test. Both are restored before the checks, which may need to write output
    // themselves.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(snapshot.samples.size(), 2u); // computed in memory all the same
    EXPECT_EQ(snapshot.todaySummary.levelDurations.serious, 5);
    EXPECT_EQ(contents(file()), before);
    // The folder must hold the history alone: a temporary file that was cut short at the limit has
    // to be removed again.
    EXPECT_EQ(folderEntries(file().parent_path()), std::vector<std::string>{"thermal-history.plist"});

    // A folder that cannot be created skips the write.
    directory.write("blocker", "a file where a folder should be");
    // The path runs through a regular file, so creating the folder fails even for a privileged
    // user, which permission bits would not ensure.
    ThermalHistoryStore blocked = makeStore(directory.path() / "blocker" / "Torrivane" / "thermal-history.plist");
    EXPECT_EQ(blocked.record(sample(0)).samples.size(), 1u);
    EXPECT_EQ(contents(directory.path() / "blocker"), "a file where a folder should be");
}

TEST_F(ThermalHistoryStoreTest, DayIdentifiersUseTheCalendarsTimeZone) {
    struct Case {
        const char* zone;
        double seconds;
        const char* day;
    };
    // The case at -86400.5 lies half a second before 1969-12-31 began, so the day is the 30th;
    // rounding towards zero would give the 31st. Times that are not finite or lie too far out for
    // a calendar date give a row of zeros in the same layout.
    const Case cases[] = {
        {"UTC", 1741303800, "2025-03-06"},                 // 2025-03-06 23:30 UTC
        {"Europe/Berlin", 1741303800, "2025-03-07"},       // 00:30 in Berlin
        {"America/Los_Angeles", 1741420799, "2025-03-07"}, // 2025-03-08 07:59:59 UTC
        {"Asia/Kolkata", 1741372200, "2025-03-08"},        // 18:30 UTC is midnight in Kolkata
        {"UTC", 0, "1970-01-01"},
        {"UTC", -86400.5, "1969-12-30"},
        {"UTC", std::numeric_limits<double>::quiet_NaN(), "0000-00-00"},
        {"UTC", std::numeric_limits<double>::infinity(), "0000-00-00"},
        {"UTC", 1e15, "0000-00-00"},
    };
    for (const auto& testCase : cases) {
        const ThermalHistoryStore store(file(), GregorianCalendar(testCase.zone));
        EXPECT_EQ(store.dayIdentifier(dateFromSecondsSince1970(testCase.seconds)), testCase.day)
            << testCase.zone << " " << testCase.seconds;
    }
    EXPECT_EQ(GregorianCalendar("Europe/Berlin").timeZoneIdentifier(), "Europe/Berlin");
}

TEST_F(ThermalHistoryStoreTest, CallsFromManyThreadsAreSerialised) {
    ThermalHistoryStore store = makeStore();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&store, thread] {
            for (int index = 0; index < 15; ++index) {
                // The threads use offsets from 0 to 14, 100 to 114 and so on. The 60 times are
                // distinct and lie within 314 seconds, so the window drops none of them.
                store.record(sample(thread * 100.0 + index, ThermalLevel::fair));
                store.loadSnapshot(dateFromSecondsSince1970(baseTime));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // A record reads the history, adds to it and writes it back. If two of them overlapped, one
    // would overwrite the other's sample and the count would fall below 60.
    EXPECT_EQ(stored().samples.size(), 60u);
}

TEST_F(ThermalHistoryStoreTest, WithoutALocationTheDefaultFileIsUsed) {
    const ThermalHistoryStore store(std::nullopt, GregorianCalendar("UTC"));
    // The location is fixed at construction, so this can be checked without recording, which would
    // touch the real history of the user running the test.
    EXPECT_EQ(store.fileURL(), ThermalHistoryStore::defaultFileURL());
    if (!store.fileURL().empty()) {
        EXPECT_EQ(store.fileURL().filename(), "thermal-history.plist");
        EXPECT_EQ(store.fileURL().parent_path().filename(), "Torrivane");
    }
}

} // namespace
} // namespace torrivane

namespace torrivane {
namespace {

// The store keeps what it wrote only while the file on disk is that file: a
// file replaced, edited in place (even with its old size and time put back)
// or removed by someone else is what the next record builds on.
TEST_F(ThermalHistoryStoreTest, AFileChangedByAnotherWriterIsReadAgain) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; what they
        // need comes in as the path and the other writer's bytes.
        void (*change)(const std::filesystem::path& file, const std::string& other);
        std::size_t samplesAfterRecord;
    };
    const Case cases[] = {
        {"replaced",
         [](const std::filesystem::path& file, const std::string& other) { AtomicFile::write(file, other); }, 3},
        {"edited in place with its size and time put back",
         [](const std::filesystem::path& file, const std::string& other) {
             struct stat before {};
             ::stat(file.c_str(), &before);
             std::string padded = other;
             // The padding makes the new file exactly as long as the old. It relies on the other
             // document being shorter, which is asserted before the change, since resize would
             // otherwise cut the document off.
             padded.resize(static_cast<std::size_t>(before.st_size), '\n'); // blank lines after the document
             // The stream is a temporary, so it is flushed and closed at the end of this
             // statement. If it stayed open past the call that restores the times, the late write
             // would set a new modification time.
             std::ofstream(file, std::ios::binary | std::ios::trunc) << padded;
             // The access and modification times go back to their old values, but utimensat cannot
             // set the inode's change time, so a trace of the edit remains for the store to
             // notice.
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         },
         3},
        {"removed", [](const std::filesystem::path& file, const std::string&) { std::filesystem::remove(file); }, 1},
    };
    for (const auto& testCase : cases) {
        std::filesystem::remove(file());
        auto store = makeStore();
        store.record(sample(0, ThermalLevel::fair, false, "Mine"));
        store.record(sample(5, ThermalLevel::fair, false, "Mine"));
        store.record(sample(10, ThermalLevel::fair, false, "Mine"));
        ThermalHistoryEnvelope other;
        // These two samples and the new one make three. A store that trusted its memory would go
        // on from its own samples at 0, 5 and 10 and return four, and after a removal four instead
        // of one.
        other.samples = {sample(1, ThermalLevel::serious, false, "Theirs"), sample(2, ThermalLevel::serious)};
        const std::string otherBytes = ThermalHistoryFile::encode(other);
        ASSERT_LT(otherBytes.size(), std::filesystem::file_size(file())) << testCase.name;
        testCase.change(file(), otherBytes);

        const auto snapshot = store.record(sample(15, ThermalLevel::normal));
        ASSERT_EQ(snapshot.samples.size(), testCase.samplesAfterRecord) << testCase.name;
        EXPECT_EQ(snapshot.samples.back().measuredAt, sample(15).measuredAt) << testCase.name;
        if (testCase.samplesAfterRecord == 3) {
            EXPECT_EQ(snapshot.samples.front().topOffenderLabel, "Theirs") << testCase.name;
        }
        EXPECT_EQ(stored().samples, snapshot.samples) << testCase.name;
        // Loading afterwards must agree with the record, so the foreign change has replaced what
        // the store remembered and was not just merged into one result.
        EXPECT_EQ(store.loadSnapshot(sample(15).measuredAt).samples, snapshot.samples) << testCase.name;
    }
}

} // namespace
} // namespace torrivane
