/*
 * Runs the store against real files in a temporary folder. Tests update one instance and look at
 * the result through it, through a second instance on the same path, or through plistlib, which
 * shows a mistake that the store's own writer and reader would share. Tests that count or break
 * writes hand the constructor a write function of their own, whose bool result tells the store
 * whether the file was written. Others put a finished file in place first and check how it is
 * loaded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/linux/PropertyListUserDefaults.h"
#include "support/PlistlibReader.h"
#include "support/PropertyListShapes.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using Value = UserDefaultsValue;

class PropertyListUserDefaultsTest : public ::testing::Test {
protected:
    // Unless a test writes the file itself, the two folders above it do not exist, and the store's
    // first write has to make them.
    std::filesystem::path file() const { return folder.path() / "config" / "torrivane" / "user-defaults.plist"; }

    testing::TemporaryDirectory folder;
};

TEST_F(PropertyListUserDefaultsTest, ValuesKeepTheirKindAcrossARestart) {
    {
        // The inner scope ends this instance before the next one opens, so the values below can
        // only come from the file.
        PropertyListUserDefaults defaults(file());
        // Each value could lose something on the way: the string "90" could come back as a number,
        // 0.1 needs enough digits to return the same double, and the text needs XML escapes around
        // its UTF-8 bytes.
        defaults.apply({
            {"flag", Value(true)},
            {"count", Value(std::int64_t{-42})},
            {"largest", Value(std::numeric_limits<std::int64_t>::max())},
            {"ratio", Value(0.1)},
            {"text", Value(std::string("<a & \"b\"> caf\xC3\xA9"))},
            {"digits", Value(std::string("90"))},
        });
    }
    PropertyListUserDefaults reopened(file());
    EXPECT_EQ(reopened.object("flag"), Value(true));
    EXPECT_EQ(reopened.object("count"), Value(std::int64_t{-42}));
    EXPECT_EQ(reopened.object("largest"), Value(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(reopened.object("ratio"), Value(0.1));
    EXPECT_EQ(reopened.string("text"), "<a & \"b\"> caf\xC3\xA9");
    EXPECT_EQ(reopened.object("digits"), Value(std::string("90")));
    // string() answers for stored strings only; it does not turn -42 into text.
    EXPECT_EQ(reopened.string("count"), std::nullopt);

    EXPECT_EQ(testing::readWithPlistlib(file()), "count=int:-42\n"
                                                 "digits=str:'90'\n"
                                                 "flag=bool:True\n"
                                                 "largest=int:9223372036854775807\n"
                                                 "ratio=float:0.1\n"
                                                 "text=str:'<a & \"b\"> café'\n");
}

TEST_F(PropertyListUserDefaultsTest, RegisteredValuesAnswerAbsentKeysAndAreNeverStored) {
    PropertyListUserDefaults defaults(file());
    defaults.registerDefaults({{"mode", Value(std::string("none"))}, {"enabled", Value(true)}});
    EXPECT_EQ(defaults.object("mode"), Value(std::string("none")));
    EXPECT_EQ(defaults.object("missing"), std::nullopt);

    defaults.set("enabled", Value(false));
    EXPECT_EQ(defaults.object("enabled"), Value(false));
    // Removing the stored false uncovers the registered true again; it does not leave the key
    // without an answer.
    defaults.remove("enabled");
    EXPECT_EQ(defaults.object("enabled"), Value(true));

    defaults.set("other", Value(std::int64_t{1}));
    EXPECT_EQ(testing::readWithPlistlib(file()), "other=int:1\n");
    // This instance registered nothing, so a "mode" found here would have leaked into the file.
    EXPECT_EQ(PropertyListUserDefaults(file()).object("mode"), std::nullopt);
}

TEST_F(PropertyListUserDefaultsTest, EachUpdateThatChangesSomethingIsOneWrite) {
    int writes = 0;
    // Counts the call, then really writes, so that the file can be checked at the end.
    PropertyListUserDefaults defaults(file(), [&](const std::filesystem::path& path, std::string_view bytes) {
        ++writes;
        return AtomicFile::write(path, bytes);
    });
    // A nullopt entry removes its key. Three entries go in together and cost one write, not one
    // for each.
    defaults.apply({{"a", Value(true)}, {"b", Value(std::int64_t{2})}, {"c", std::nullopt}});
    EXPECT_EQ(writes, 1);
    defaults.apply({{"a", Value(true)}, {"c", std::nullopt}}); // nothing changes
    EXPECT_EQ(writes, 1);
    // Values compare by kind as well as by number: true and 1 differ, so this is a change.
    defaults.set("a", Value(std::int64_t{1})); // same number, other kind
    EXPECT_EQ(writes, 2);
    defaults.remove("b");
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(testing::readWithPlistlib(file()), "a=int:1\n");
}

TEST_F(PropertyListUserDefaultsTest, TheFileIsTheUsersOnly) {
    PropertyListUserDefaults(file()).set("a", Value(true));
    struct stat status {};
    ASSERT_EQ(::stat(file().c_str(), &status), 0);
    // st_mode also carries the file type, so the mask keeps the permission bits alone: 0600 lets
    // the owner read and write, and 0700 on the folder adds the search right needed to reach the
    // file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(PropertyListUserDefaultsTest, AFailedWriteKeepsTheValuesInMemory) {
    PropertyListUserDefaults defaults(file(), [](const std::filesystem::path&, std::string_view) { return false; });
    defaults.set("a", Value(std::string("kept")));
    EXPECT_EQ(defaults.string("a"), "kept");
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// An unchanged value normally costs no write, so after a failure the store has to remember that
// the file is behind its memory. Otherwise the second set() would be skipped and the value lost at
// exit.
TEST_F(PropertyListUserDefaultsTest, AFailedWriteIsRepeatedByTheNextUpdate) {
    bool diskFull = true;
    PropertyListUserDefaults defaults(file(), [&](const std::filesystem::path& path, std::string_view bytes) {
        return !diskFull && AtomicFile::write(path, bytes);
    });
    defaults.set("a", Value(std::string("kept")));
    diskFull = false;
    defaults.set("a", Value(std::string("kept"))); // the same value again, as a whole-preferences save does
    EXPECT_EQ(testing::readWithPlistlib(file()), "a=str:'kept'\n");
}

TEST_F(PropertyListUserDefaultsTest, AnUnreadableFileIsMovedAsideOnceAndTheStoreStartsEmpty) {
    // The second case is a well-formed property list, but its root is an array where the store
    // needs a dictionary. The fourth is one byte over the size limit.
    const std::string unreadable[] = {
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>",
        "",
        std::string(PropertyListUserDefaults::maximumFileBytes + 1, ' '),
        testing::xmlNestedArrays(100'000), // deeper than the parser's recursion can go
        testing::binaryArrayChain(30, 2),  // a few hundred bytes that would expand to 2^30 values
    };
    for (const auto& contents : unreadable) {
        SCOPED_TRACE(contents.substr(0, 40));
        folder.write(file().lexically_relative(folder.path()), contents);
        // Clears the copy left by the previous round, so that the one found below was made in this
        // round. Removing a file that is not there is no error.
        std::filesystem::remove(file().string() + ".corrupt");

        PropertyListUserDefaults defaults(file());
        defaults.registerDefaults({{"a", Value(true)}});
        EXPECT_EQ(defaults.object("a"), Value(true));
        EXPECT_FALSE(std::filesystem::exists(file()));
        // The read limit is one above the content's size, so even the oversized case comes back
        // whole.
        EXPECT_EQ(AtomicFile::read(file().string() + ".corrupt", contents.size() + 1), contents);

        defaults.set("b", Value(false));
        EXPECT_EQ(testing::readWithPlistlib(file()), "b=bool:False\n");
        // The new file is written beside the copy and must leave it as it was.
        EXPECT_EQ(AtomicFile::read(file().string() + ".corrupt", contents.size() + 1), contents);
        std::filesystem::remove(file());
    }
}

TEST_F(PropertyListUserDefaultsTest, EntriesOfOtherKindsAreKeptButReadAsNothing) {
    folder.write(file().lexically_relative(folder.path()), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                           "<key>list</key><array><integer>1</integer></array>"
                                                           "<key>huge</key><integer>9223372036854775808</integer>"
                                                           "<key>lowest</key><integer>-9223372036854775808</integer>"
                                                           "<key>infinite</key><real>+infinity</real>"
                                                           "</dict></plist>");
    PropertyListUserDefaults defaults(file());
    defaults.registerDefaults({{"list", Value(true)}});
    EXPECT_EQ(defaults.object("list"), std::nullopt); // stored wins over registered, whatever its kind
    // Beyond the signed 64-bit range an integer is only a number.
    EXPECT_EQ(defaults.object("huge"), Value(9223372036854775808.0));
    // -2^63 is the lowest signed 64-bit value and stays an integer, while "huge" is 2^63, one
    // above the highest, and reads as a double.
    EXPECT_EQ(defaults.object("lowest"), Value(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(defaults.object("infinite"), Value(std::numeric_limits<double>::infinity()));

    // An update rewrites the whole file, so entries the store cannot offer as values must be
    // carried along. "huge" goes back as an integer too, although it reads as a double.
    defaults.set("b", Value(true));
    EXPECT_EQ(testing::readWithPlistlib(file()), "b=bool:True\n"
                                                 "huge=int:9223372036854775808\n"
                                                 "infinite=float:inf\n"
                                                 "list=list:[1]\n"
                                                 "lowest=int:-9223372036854775808\n");
}

TEST(PropertyListUserDefaultsLocation, FollowsTheXdgConfigurationFolder) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    // A relative or empty first path counts as unset and falls back to .config under home. A home
    // that is relative or null leaves no location at all.
    const Case cases[] = {
        {"/xdg", "/home/ada", "/xdg/torrivane/user-defaults.plist"},
        {"relative/xdg", "/home/ada", "/home/ada/.config/torrivane/user-defaults.plist"},
        {"", "/home/ada", "/home/ada/.config/torrivane/user-defaults.plist"},
        {nullptr, "/home/ada", "/home/ada/.config/torrivane/user-defaults.plist"},
        {nullptr, "ada", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(PropertyListUserDefaults::standardLocation(testCase.xdgConfigHome, testCase.home), testCase.expected)
            << (testCase.xdgConfigHome ? testCase.xdgConfigHome : "(unset)");
    }
}

} // namespace
} // namespace torrivane
