/*
 * Tests reading and listing files below a root that stands in for the machine's own, and the
 * private, replacing writes of AtomicFile. Each FileSystemRoot test fills a temporary folder,
 * opens a FileSystemRoot on it and asks for paths as if that tree were the whole machine. What
 * cannot be read, parsed or reached is expected to give nothing or an empty list, not a partial
 * value. The last test calls AtomicFile directly and looks at the modes and folder contents it
 * leaves.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/linux/FileSystemRoot.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

TEST(FileSystemRoot, ReadsIntegersAndLinesAndSkipsBadValues) {
    testing::TemporaryDirectory tree;
    tree.write("sys/a", "42000\n");
    tree.write("sys/b", "-7");
    tree.write("sys/c", "12abc\n");
    tree.write("sys/d", "");
    tree.write("sys/e", "99999999999999999999999\n");
    tree.write("sys/f", "  Low Power  \nsecond\n");
    const FileSystemRoot root(tree.path());
    EXPECT_EQ(root.readInteger("/sys/a"), 42000);
    EXPECT_EQ(root.readInteger("sys/b"), -7);
    // Text after the digits, an empty file and a number too large for 64 bits are all refused
    // whole, with no partial or clamped value.
    EXPECT_EQ(root.readInteger("sys/c"), std::nullopt);
    EXPECT_EQ(root.readInteger("sys/d"), std::nullopt);
    EXPECT_EQ(root.readInteger("sys/e"), std::nullopt);
    EXPECT_EQ(root.readInteger("sys/missing"), std::nullopt);
    // The line loses its outer blanks and keeps the inner one.
    EXPECT_EQ(root.readLine("sys/f"), "Low Power");
    // The file holds six bytes with its newline, and a bound of 3 refuses it instead of cutting it
    // short.
    EXPECT_EQ(root.readText("sys/a", 3), std::nullopt) << "over the size bound";
}

TEST(FileSystemRoot, ReadsTheFirstLineOfFilesPastOnePage) {
    testing::TemporaryDirectory tree;
    tree.write("sys/page", "first\n" + std::string(4090, 'x'));         // exactly 4096 bytes
    tree.write("sys/long-line", std::string(5000, 'y') + "\nsecond\n"); // a line past a page
    tree.write("sys/too-big", "first\n" + std::string(64 * 1024, 'z')); // over the bound
    const FileSystemRoot root(tree.path());
    EXPECT_EQ(root.readLine("sys/page"), "first");
    EXPECT_EQ(root.readLine("sys/long-line"), std::string(5000, 'y'));
    // The file has 6 + 65536 = 65542 bytes. Its first line is short, but the bound applies to the
    // whole file.
    EXPECT_EQ(root.readLine("sys/too-big"), std::nullopt);
    EXPECT_EQ(FileSystemRoot::readResolvedLine(root.resolve("sys/page")), "first");
    EXPECT_EQ(FileSystemRoot::readResolvedInteger(root.resolve("sys/missing")), std::nullopt);
}

TEST(FileSystemRoot, ListsEntriesWithAnIdentityThatChangesWhenOneIsMadeAgain) {
    testing::TemporaryDirectory tree;
    tree.write("class/b/type", "x");
    tree.write("class/a/type", "x");
    const FileSystemRoot root(tree.path());
    const auto before = root.listEntries("class");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].name, "a");
    EXPECT_EQ(root.listEntries("class"), before);
    // The new folder is made while the old b still exists, so the two cannot have the same inode
    // number. Removing b first could let the file system give the freed number to its successor.
    tree.write("class/c/type", "x");
    std::filesystem::rename(tree.path() / "class/c", tree.path() / "class/b.new");
    std::filesystem::remove_all(tree.path() / "class/b");
    std::filesystem::rename(tree.path() / "class/b.new", tree.path() / "class/b");
    const auto after = root.listEntries("class");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].name, "b");
    // The name is the same as before, so only the identity tells a reader that this is another
    // folder.
    EXPECT_NE(after[1].identity, before[1].identity);
    EXPECT_TRUE(root.listEntries("nothing-here").empty());
}

TEST(FileSystemRoot, ListsNumberedEntriesInNumericOrder) {
    testing::TemporaryDirectory tree;
    for (const char* name : {"thermal_zone10", "thermal_zone2", "thermal_zone0", "cooling_device0"}) {
        tree.write(std::string("class/") + name + "/type", "x");
    }
    const FileSystemRoot root(tree.path());
    // Plain text order would put thermal_zone10 before thermal_zone2.
    EXPECT_EQ(root.listNumbered("class", "thermal_zone"),
              (std::vector<std::string>{"thermal_zone0", "thermal_zone2", "thermal_zone10"}));
    EXPECT_TRUE(root.list("nothing-here").empty());
}

TEST(FileSystemRoot, ListsTheNumbersOfNumberedFileNames) {
    testing::TemporaryDirectory tree;
    for (const char* name : {"temp10_input", "temp2_input", "temp1_label", "temp_input", "temp+3_input", "temp-4_input",
                             "temp 5_input", "tempx_input", "temp7_input~"}) {
        tree.write(std::string("hwmon0/") + name, "1");
    }
    const FileSystemRoot root(tree.path());
    // Only digits may stand between prefix and suffix, and nothing may follow the suffix. A sign,
    // a blank, a letter or no number at all drops the name, which leaves 2 and 10, sorted by
    // value.
    EXPECT_EQ(root.listNumbers("hwmon0", "temp", "_input"), (std::vector<std::int64_t>{2, 10}));
    EXPECT_TRUE(root.listNumbers("missing", "temp", "_input").empty());
}

// A tree copied from a machine keeps its links; none may lead out of it.
TEST(FileSystemRoot, FollowsLinksInsideTheRootOnly) {
    testing::TemporaryDirectory tree;
    tree.write("sys/firmware/devicetree/base/compatible", "fixture,board");
    tree.write("sys/devices/platform/x/hwmon/hwmon0/name", "nvme\n");
    std::filesystem::create_directories(tree.path() / "proc");
    std::filesystem::create_directories(tree.path() / "sys/class/hwmon");
    std::filesystem::create_directory_symlink("/sys/firmware/devicetree/base", tree.path() / "proc/device-tree");
    // Two steps up from sys/class/hwmon is sys, so this link leads to the chip's folder under
    // sys/devices.
    std::filesystem::create_directory_symlink("../../devices/platform/x/hwmon/hwmon0",
                                              tree.path() / "sys/class/hwmon/hwmon0");
    std::filesystem::create_symlink("/etc/passwd", tree.path() / "absolute-escape");
    std::filesystem::create_symlink("../../../../../../../../etc/passwd", tree.path() / "sys/relative-escape");
    // Two links that point at each other must end in no result and not be followed forever.
    std::filesystem::create_symlink("loop-b", tree.path() / "loop-a");
    std::filesystem::create_symlink("loop-a", tree.path() / "loop-b");
    const FileSystemRoot root(tree.path());

    EXPECT_EQ(root.readText("/proc/device-tree/compatible"), "fixture,board") << "absolute links start at the root";
    EXPECT_EQ(root.list("proc/device-tree"), std::vector<std::string>{"compatible"});
    EXPECT_EQ(root.readLine("sys/class/hwmon/hwmon0/name"), "nvme");
    // The result is written as seen from inside the root, without the path of the temporary folder
    // in front.
    EXPECT_EQ(root.realPath("sys/class/hwmon/hwmon0/name"), "/sys/devices/platform/x/hwmon/hwmon0/name");
    EXPECT_EQ(root.readText("absolute-escape"), std::nullopt) << "the machine's own file is out of reach";
    EXPECT_EQ(root.readText("sys/relative-escape"), std::nullopt) << "\"..\" stops at the root";
    EXPECT_EQ(root.readText("loop-a"), std::nullopt);
    EXPECT_EQ(root.realPath("loop-a"), std::nullopt);
    // A path that does not exist still has a real path, unlike a loop: the missing part is kept as
    // written.
    EXPECT_EQ(root.realPath("sys/missing/file"), "/sys/missing/file");
}

TEST(AtomicFile, WritesPrivatelyAndLeavesNoTemporaryFileOnFailure) {
    testing::TemporaryDirectory tree;
    const auto target = tree.path() / "a" / "b" / "file.plist";
    // The first write also has to make the folders a and b; the second replaces a file that is
    // already there.
    ASSERT_TRUE(AtomicFile::write(target, "one"));
    ASSERT_TRUE(AtomicFile::write(target, "two"));
    EXPECT_EQ(AtomicFile::read(target, 100), "two");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // Only the owner may read or write the file, and only the owner may enter the folder that the
    // write made for it.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(target.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A folder where the file should go: the rename fails, the folder stays
    // as it was and no temporary file is left beside it.
    const auto blocked = tree.path() / "blocked";
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_FALSE(AtomicFile::write(blocked, "data"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tree.path())) {
        ++entries;
    }
    // The two entries are a and blocked; a leftover temporary file would make three.
    EXPECT_EQ(entries, 2u);

    ASSERT_TRUE(AtomicFile::moveAside(target));
    EXPECT_FALSE(std::filesystem::exists(target));
    // Moving aside keeps the contents under the old name with .corrupt added, which frees the name
    // itself.
    EXPECT_EQ(AtomicFile::read(target.string() + ".corrupt", 100), "two");
}

} // namespace
} // namespace torrivane
