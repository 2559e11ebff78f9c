/*
 * Makes single steps of writing the history file fail and checks that the store still answers from
 * memory while the disk keeps the last complete history. The fixture gives each test its own
 * folder, and the test parameter picks the fault. A fault is active just inside the inner braces,
 * so what follows them shows the recovery. One suite breaks the replacing of an existing file, the
 * other the creation of the folder.
 */
#include <gtest/gtest.h>

#include "assistant/ThermalHistoryStore.h"
#include "support/AtomicFileFaults.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::AtomicFileFault;
using testing::ScopedAtomicFileFault;

// 2025-03-07 10:11:12 UTC.
constexpr double baseTime = 1741342272;

ThermalHistorySample sample(double offset, ThermalLevel level) {
    return ThermalHistorySample(dateFromSecondsSince1970(baseTime + offset), level, 50, 12.5, 80.0, "Builder",
                                std::nullopt, ThermalHistoryContextFlags{});
}

// A missing file becomes a marker text, so that comparing contents before and after a fault also
// fails if the file has vanished.
std::string contents(const std::filesystem::path& file) {
    return AtomicFile::read(file, 1 << 24).value_or("<missing>");
}

ThermalHistoryStore makeStore(const std::filesystem::path& file) {
    return ThermalHistoryStore(file, GregorianCalendar("UTC"), 3600, 300);
}

class ThermalHistoryStoreFaultTest : public ::testing::TestWithParam<AtomicFileFault> {
protected:
    std::filesystem::path file() const { return directory.path() / "Torrivane" / "thermal-history.plist"; }
    testing::TemporaryDirectory directory;
};

// The store swallows write failures: the snapshot is computed in memory, the
// file on disk stays the one written before, and once the fault is gone the
// next record writes again.
TEST_P(ThermalHistoryStoreFaultTest, AFailedWriteKeepsThePreviousHistory) {
    ThermalHistoryStore store = makeStore(file());
    store.record(sample(0, ThermalLevel::serious));
    const std::string before = contents(file());
    {
        ScopedAtomicFileFault fault(GetParam());
        const auto snapshot = store.record(sample(5, ThermalLevel::fair));
        // One hit proves that the write reached the faulty step and was not retried; without it
        // the test could pass with no fault at all.
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_EQ(snapshot.samples.size(), 2u);
        EXPECT_EQ(snapshot.todaySummary.levelDurations.serious, 5);
    }
    EXPECT_EQ(contents(file()), before);
    // A crash just before the rename gets no chance to clean up, so a temporary file may remain in
    // that case. Other failures have to remove theirs.
    if (GetParam().step != AtomicFileStep::crashBeforeRename) {
        EXPECT_EQ(testing::strayFiles(file().parent_path(), "thermal-history.plist"), std::vector<std::string>{});
    }

    // A later launch reads the history kept, whatever a crash left beside it.
    ThermalHistoryStore relaunched = makeStore(file());
    const auto kept = relaunched.loadSnapshot(dateFromSecondsSince1970(baseTime + 10));
    ASSERT_EQ(kept.samples.size(), 1u);
    EXPECT_EQ(kept.samples[0].level, ThermalLevel::serious);
    // The sample at second 5 was lost with its write, so the file gives 0 and 10: two samples, not
    // three.
    EXPECT_EQ(relaunched.record(sample(10, ThermalLevel::normal)).samples.size(), 2u);
    EXPECT_EQ(makeStore(file()).loadSnapshot(dateFromSecondsSince1970(baseTime + 10)).samples.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Faults, ThermalHistoryStoreFaultTest, ::testing::ValuesIn(testing::replacingFileFaults),
                         testing::AtomicFileFaultName());

// A separate fixture type lets this suite have its own list of faults, as the instantiation below
// is bound to the suite name.
class ThermalHistoryStoreFolderFaultTest : public ThermalHistoryStoreFaultTest {};

TEST_P(ThermalHistoryStoreFolderFaultTest, AFolderThatCannotBeMadeSkipsTheWrite) {
    ThermalHistoryStore store = makeStore(file());
    {
        ScopedAtomicFileFault fault(GetParam());
        EXPECT_EQ(store.record(sample(0, ThermalLevel::serious)).samples.size(), 1u);
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
    EXPECT_EQ(store.record(sample(5, ThermalLevel::fair)).samples.size(), 1u); // the first never reached the disk
    EXPECT_TRUE(std::filesystem::exists(file()));
}

INSTANTIATE_TEST_SUITE_P(Faults, ThermalHistoryStoreFolderFaultTest, ::testing::ValuesIn(testing::folderCreationFaults),
                         testing::AtomicFileFaultName());

} // namespace
} // namespace torrivane
