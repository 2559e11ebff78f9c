#include <gtest/gtest.h>

#include "platform/linux/PropertyListUserDefaults.h"
#include "support/AtomicFileFaults.h"
#include "support/PlistlibReader.h"
#include "support/PropertyListShapes.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::AtomicFileFault;
using testing::ScopedAtomicFileFault;
using Value = UserDefaultsValue;

std::string contents(const std::filesystem::path& file) {
    return AtomicFile::read(file, 1 << 20).value_or("<missing>");
}

class PropertyListUserDefaultsFaultTest : public ::testing::TestWithParam<AtomicFileFault> {
protected:
    std::filesystem::path file() const { return folder.path() / "torrivane" / "user-defaults.plist"; }
    testing::TemporaryDirectory folder;
};

// Writes report nothing: the values stay in memory, the file on disk stays
// the last one written whole, and the next update writes everything again.
TEST_P(PropertyListUserDefaultsFaultTest, AFailedWriteKeepsThePreviousFileAndIsRepeated) {
    PropertyListUserDefaults defaults(file());
    defaults.set("a", Value(std::int64_t{1}));
    const std::string before = contents(file());
    {
        ScopedAtomicFileFault fault(GetParam());
        defaults.set("b", Value(std::string("kept in memory")));
        EXPECT_EQ(fault.hits(), 1);
        EXPECT_EQ(defaults.string("b"), "kept in memory");
    }
    EXPECT_EQ(contents(file()), before);
    if (GetParam().step != AtomicFileStep::crashBeforeRename) {
        EXPECT_EQ(testing::strayFiles(file().parent_path(), "user-defaults.plist"), std::vector<std::string>{});
    }
    // What a relaunch would see after the fault, temporaries of a crash and all.
    EXPECT_EQ(PropertyListUserDefaults(file()).object("b"), std::nullopt);
    EXPECT_EQ(PropertyListUserDefaults(file()).object("a"), Value(std::int64_t{1}));
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::asidePath(file())));

    defaults.set("b", Value(std::string("kept in memory"))); // the same value: a whole-preferences save
    EXPECT_EQ(testing::readWithPlistlib(file()), "a=int:1\nb=str:'kept in memory'\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, PropertyListUserDefaultsFaultTest, ::testing::ValuesIn(testing::replacingFileFaults),
                         testing::AtomicFileFaultName());

class PropertyListUserDefaultsFolderFaultTest : public PropertyListUserDefaultsFaultTest {};

TEST_P(PropertyListUserDefaultsFolderFaultTest, AFolderThatCannotBeMadeKeepsTheValuesInMemory) {
    PropertyListUserDefaults defaults(file());
    {
        ScopedAtomicFileFault fault(GetParam());
        defaults.set("a", Value(true));
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(defaults.object("a"), Value(true));
    EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
    defaults.set("a", Value(true));
    EXPECT_EQ(testing::readWithPlistlib(file()), "a=bool:True\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, PropertyListUserDefaultsFolderFaultTest,
                         ::testing::ValuesIn(testing::folderCreationFaults), testing::AtomicFileFaultName());

} // namespace
} // namespace torrivane

namespace torrivane {
namespace {

// A binary file may hold one key twice. The store reads the first entry; the
// file it writes back holds that one only, so the next launch reads the same.
TEST(PropertyListUserDefaultsRepeatedKey, AnUpdateKeepsTheEntryThatWasRead) {
    testing::TemporaryDirectory folder;
    const std::string dictionary = "\xD2" + testing::bigEndianBytes(1, 4) + testing::bigEndianBytes(1, 4) +
                                   testing::bigEndianBytes(2, 4) + testing::bigEndianBytes(3, 4);
    const auto file = folder.write("user-defaults.plist", testing::binaryPropertyList({dictionary,
                                                                                       "\x51"
                                                                                       "a",
                                                                                       "\x10\x01",
                                                                                       "\x51"
                                                                                       "x"}));
    PropertyListUserDefaults defaults(file);
    ASSERT_EQ(defaults.object("a"), Value(std::int64_t{1}));
    defaults.set("b", Value(true));
    EXPECT_EQ(testing::readWithPlistlib(file), "a=int:1\nb=bool:True\n");
    EXPECT_EQ(PropertyListUserDefaults(file).object("a"), Value(std::int64_t{1}));
}

} // namespace
} // namespace torrivane
