/*
 * Checks which icon is reported for a desktop entry or an application bundle. The source reads the
 * Icon key of an entry or CFBundleIconFile of a bundle, and answers with either a theme icon name
 * or a file path, leaving the other field empty. Each test writes its files into a temporary root
 * before asking, and file paths in the answers include that root.
 */
#include <gtest/gtest.h>

#include "platform/linux/LinuxApplicationIconSource.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// The name is put into the XML as it is, so it must not contain characters such as "<" or "&".
std::string infoPlist(std::string_view iconFile) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIconFile</key><string>)" +
           std::string(iconFile) + "</string></dict></plist>\n";
}

TEST(LinuxApplicationIconSource, DesktopEntriesNameAThemeIconOrAFile) {
    testing::TemporaryDirectory root;
    root.write("usr/share/applications/editor.desktop", "[Desktop Entry]\nName=Editor\nIcon=org.example.Editor\n");
    // An absolute Icon value is a file and gets the root in front, while any repeated Icon key is
    // ignored. The picture itself is not written, so the answer cannot depend on its existence.
    root.write("usr/share/applications/viewer.desktop",
               "[Desktop Entry]\nName=Viewer\nIcon=/opt/viewer/viewer.png\nIcon=other\n");
    root.write("usr/share/applications/plain.desktop", "[Desktop Entry]\nName=Plain\n");
    root.write("usr/share/applications/other.desktop", "[Other Group]\nIcon=nope\n");
    const LinuxApplicationIconSource source(root.path());
    EXPECT_EQ(source.icon("/usr/share/applications/editor.desktop"),
              (ApplicationIcon{"org.example.Editor", std::nullopt}));
    EXPECT_EQ(source.icon("/usr/share/applications/viewer.desktop"),
              (ApplicationIcon{std::nullopt, (root.path() / "opt/viewer/viewer.png").string()}));
    EXPECT_EQ(source.icon("/usr/share/applications/plain.desktop"), std::nullopt);
    EXPECT_EQ(source.icon("/usr/share/applications/other.desktop"), std::nullopt);
    EXPECT_EQ(source.icon("/usr/share/applications/missing.desktop"), std::nullopt);
    EXPECT_EQ(source.icon("usr/share/applications/editor.desktop"), std::nullopt) << "relative paths name nothing";
}

TEST(LinuxApplicationIconSource, BundlesNameAFileInTheirResources) {
    testing::TemporaryDirectory root;
    // A name without an extension gets ".icns", and "paint.png" keeps its own.
    root.write("Applications/Tool.app/Contents/Info.plist", infoPlist("ToolIcon"));
    root.write("Applications/Paint.app/Contents/Info.plist", infoPlist("paint.png"));
    // Four steps up from Contents/Resources pass Contents, Escape.app and Applications and end at
    // the root, so the joined path would be the root's etc/passwd.
    root.write("Applications/Escape.app/Contents/Info.plist", infoPlist("../../../../etc/passwd"));
    root.write("Applications/Bare.app/Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
    const LinuxApplicationIconSource source(root.path());
    EXPECT_EQ(source.icon("/Applications/Tool.app"),
              (ApplicationIcon{std::nullopt,
                               (root.path() / "Applications/Tool.app/Contents/Resources/ToolIcon.icns").string()}));
    EXPECT_EQ(source.icon("/Applications/Paint.app"),
              (ApplicationIcon{std::nullopt,
                               (root.path() / "Applications/Paint.app/Contents/Resources/paint.png").string()}));
    EXPECT_EQ(source.icon("/Applications/Escape.app"), std::nullopt) << "an icon outside the bundle's resources";
    EXPECT_EQ(source.icon("/Applications/Bare.app"), std::nullopt);
    EXPECT_EQ(source.icon("/Applications/Missing.app"), std::nullopt);
}

} // namespace
} // namespace torrivane
