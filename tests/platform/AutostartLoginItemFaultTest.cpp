/*
 * Checks what becomes of an autostart entry when a step of writing it is made to fail. Each test
 * arms the fault it gets as a parameter around one registerItem call and inspects the entry after
 * that scope has ended, so the later reads and the retry run without the fault. Items made by one
 * fixture share its temporary folder, which is how a second item writes over the entry of the
 * first.
 */
#include <gtest/gtest.h>

#include "platform/linux/AutostartLoginItem.h"
#include "support/AtomicFileFaults.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::AtomicFileFault;
using testing::ScopedAtomicFileFault;

// A file that cannot be read gives a marker text, so a lost entry shows up as a failed comparison.
std::string contents(const std::filesystem::path& file) {
    return AtomicFile::read(file, 1 << 16).value_or("<missing>");
}

class AutostartLoginItemFaultTest : public ::testing::TestWithParam<AtomicFileFault> {
protected:
    AutostartLoginItem item(std::string executable) {
        return AutostartLoginItem(folder.path() / "config", [executable] { return executable; });
    }
    testing::TemporaryDirectory folder;
};

// Registering again (the program moved) over the entry of the last
// registration: a failed write is reported with the file system's error and
// the entry that was there still starts the program it started.
TEST_P(AutostartLoginItemFaultTest, AFailedRegistrationReportsTheErrorAndKeepsThePreviousEntry) {
    auto previous = item("/opt/torrivane/bin/torrivane");
    ASSERT_EQ(previous.registerItem(), std::nullopt);
    const std::string before = contents(previous.entryFile());
    auto moved = item("/usr/local/bin/torrivane");
    {
        ScopedAtomicFileFault fault(GetParam());
        const auto error = moved.registerItem();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, PlatformError::posixDomain);
        // The simulated crash is held only to the error's domain; any other fault must come back
        // as exactly the error it injected.
        if (GetParam().step != AtomicFileStep::crashBeforeRename) {
            EXPECT_EQ(*error, PlatformError::posix(GetParam().error));
        }
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(contents(moved.entryFile()), before);
    EXPECT_EQ(moved.status(), LoginItemStatus::enabled);
    // A crash before the rename leaves its temporary file behind, so it is exempt from this check.
    if (GetParam().step != AtomicFileStep::crashBeforeRename) {
        EXPECT_EQ(testing::strayFiles(moved.entryFile().parent_path(), "torrivane.desktop"),
                  std::vector<std::string>{});
    }
    ASSERT_EQ(moved.registerItem(), std::nullopt);
    EXPECT_NE(contents(moved.entryFile()).find("/usr/local/bin/torrivane"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, AutostartLoginItemFaultTest, ::testing::ValuesIn(testing::replacingFileFaults),
                         testing::AtomicFileFaultName());

// A suite of its own lets the same fixture run with another list of faults, without sending them
// through the test above.
class AutostartLoginItemFolderFaultTest : public AutostartLoginItemFaultTest {};

TEST_P(AutostartLoginItemFolderFaultTest, AnAutostartFolderThatCannotBeMadeIsReported) {
    auto login = item("/opt/torrivane/bin/torrivane");
    {
        ScopedAtomicFileFault fault(GetParam());
        EXPECT_EQ(login.registerItem(), PlatformError::posix(GetParam().error));
    }
    EXPECT_EQ(login.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config"));
}

INSTANTIATE_TEST_SUITE_P(Faults, AutostartLoginItemFolderFaultTest, ::testing::ValuesIn(testing::folderCreationFaults),
                         testing::AtomicFileFaultName());

} // namespace
} // namespace torrivane
