#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "support/AtomicFileFaults.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::AtomicFileFault;

// Containers mask files by binding /dev/null over them, and a FIFO may stand
// where a file is expected: neither is a text, not even an empty one, and
// neither may block the reader.
TEST(BoundedFile, OnlyARegularFileGivesText) {
    testing::TemporaryDirectory tree;
    const auto fifo = tree.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", tree.path() / "masked");
    std::filesystem::create_symlink(fifo, tree.path() / "link-to-fifo");
    std::filesystem::create_directory(tree.path() / "folder");
    tree.write("empty", "");
    tree.write("text", "12345");

    EXPECT_EQ(readBoundedFile(fifo, 100), std::nullopt);
    EXPECT_EQ(readBoundedFile(tree.path() / "masked", 100), std::nullopt);
    EXPECT_EQ(readBoundedFile("/dev/null", 100), std::nullopt);
    EXPECT_EQ(readBoundedFile(tree.path() / "link-to-fifo", 100), std::nullopt);
    EXPECT_EQ(readBoundedFile(tree.path() / "folder", 100), std::nullopt);
    EXPECT_EQ(readBoundedFile(tree.path() / "missing", 100), std::nullopt);
    EXPECT_EQ(readBoundedFile(tree.path() / "empty", 100), "");
    EXPECT_EQ(readBoundedFile(tree.path() / "text", 5), "12345");
    EXPECT_EQ(readBoundedFile(tree.path() / "text", 4), std::nullopt);
    EXPECT_EQ(AtomicFile::read(tree.path() / "masked", 100), std::nullopt);
}

class AtomicFileFaultTest : public ::testing::TestWithParam<AtomicFileFault> {};

// Whichever step fails, the write says so and the old file stays whole; only
// a crash before the rename leaves its temporary file, as a real one would.
TEST_P(AtomicFileFaultTest, AFailedStepKeepsTheOldFile) {
    testing::TemporaryDirectory tree;
    const auto target = tree.path() / "file.plist";
    ASSERT_TRUE(AtomicFile::write(target, "previous contents"));
    {
        testing::ScopedAtomicFileFault fault(GetParam());
        errno = 0;
        EXPECT_FALSE(AtomicFile::write(target, "new contents, longer than the old ones"));
        if (GetParam().step != AtomicFileStep::crashBeforeRename) {
            EXPECT_EQ(errno, GetParam().error);
        }
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(AtomicFile::read(target, 100), "previous contents");
    const auto stray = testing::strayFiles(tree.path(), "file.plist");
    if (GetParam().step == AtomicFileStep::crashBeforeRename) {
        ASSERT_EQ(stray.size(), 1u);
        EXPECT_EQ(AtomicFile::read(tree.path() / stray[0], 100), "new contents, longer than the old ones");
    } else {
        EXPECT_EQ(stray, std::vector<std::string>{});
    }
    EXPECT_TRUE(AtomicFile::write(target, "next contents")); // the injector is gone with its scope
    EXPECT_EQ(AtomicFile::read(target, 100), "next contents");
}

INSTANTIATE_TEST_SUITE_P(Faults, AtomicFileFaultTest, ::testing::ValuesIn(testing::replacingFileFaults),
                         testing::AtomicFileFaultName());

TEST(AtomicFileFolderFault, AFolderThatCannotBeMadeStopsTheWriteAndLeavesNothing) {
    for (const auto& folderFault : testing::folderCreationFaults) {
        SCOPED_TRACE(folderFault.name);
        testing::TemporaryDirectory tree;
        testing::ScopedAtomicFileFault fault(folderFault);
        errno = 0;
        EXPECT_FALSE(AtomicFile::write(tree.path() / "a" / "b" / "file", "data"));
        EXPECT_EQ(errno, folderFault.error);
        EXPECT_EQ(fault.hits(), 1); // the first missing folder already fails
        EXPECT_EQ(testing::strayFiles(tree.path(), ""), std::vector<std::string>{});
    }
}

} // namespace
} // namespace torrivane
