#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/PropertyListUserDefaults.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// A text with a NUL character in a file from outside made libplist stop the
// program; the readers now take such a file as unreadable.
const std::string nulTextDocument =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key><string>Bad" + std::string(1, '\0') +
    "Name</string><key>k" + std::string(1, '\0') + "</key><true/></dict></plist>";

TEST(NulTextPropertyList, AnInfoPlistWithANulTextNamesNothing) {
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist(nulTextDocument), std::nullopt);
}

TEST(NulTextPropertyList, UserDefaultsWithANulTextAreMovedAside) {
    testing::TemporaryDirectory folder;
    const auto file = folder.write("user-defaults.plist", nulTextDocument);
    PropertyListUserDefaults defaults(file);
    EXPECT_EQ(defaults.object("CFBundleName"), std::nullopt);
    EXPECT_EQ(AtomicFile::read(AtomicFile::asidePath(file), 1000), nulTextDocument);
}

} // namespace
} // namespace torrivane
