/*
 * Checks how a Linux process or bundle path is turned into an application: sandbox ids from cgroup
 * text, names from Info.plist, and desktop entries matched to an executable. Static parsers are
 * tried on literal text, while the combined lookups run against a fixture folder that stands in
 * for the file system root. Tests that need changing folders, link loops or pipes build a
 * temporary tree and use that as the root. Paths go in and come out as absolute paths inside that
 * root, so an expected result does not carry the root's own location.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "support/PropertyListShapes.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

const std::filesystem::path fixture = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "process-table";
// Order matters: an entry in an earlier folder takes the place of one with the same id in a later
// folder, so the user's folder stands first. The hidden-entry check on process 1011 depends on it.
const std::vector<std::string> fixtureDataFolders{"/home/user/.local/share", "/usr/share",
                                                  "/var/lib/flatpak/exports/share", "/var/lib/snapd/desktop"};

// The last argument is the program path, on which a bare name in an Exec line, such as "editor",
// is looked up.
LinuxApplicationDirectory fixtureDirectory() {
    return LinuxApplicationDirectory(fixture, fixtureDataFolders, {"/usr/local/bin", "/usr/bin"});
}

TEST(LinuxApplicationDirectory, FindsFlatpakAndSnapApplicationsInCgroups) {
    const std::string prefix = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    // A Flatpak id ends at the last dash, and what follows must be a number:
    // "org.example.Two-Words-77" gives "org.example.Two-Words", while "Viewer-x" gives nothing. A
    // snap unit needs exactly a snap and an app name, joined with "_", so the three-part hook name
    // is refused. "../../etc" is refused because it could not be an application id. The id may be
    // on any line, as the row with two hierarchies shows.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {prefix + "app-flatpak-org.example.Viewer-4242.scope\n", "org.example.Viewer"},
        {prefix + "app-flatpak-org.example.Two-Words-77.scope\n", "org.example.Two-Words"},
        {"1:name=systemd:/user.slice/flatpak-org.old.App-12.scope\n0::/\n", "org.old.App"},
        {prefix + "snap.notes.notes-1a2b3c4d-1111-2222-3333-444455556666.scope\n", "notes_notes"},
        {"0::/system.slice/snap.backup.daemon.service\n", "backup_daemon"},
        {prefix + "snap.notes.hook.configure-1a2b3c4d-1111-2222-3333-444455556666.scope\n", std::nullopt},
        {prefix + "app-flatpak-../../etc-1.scope\n", std::nullopt},
        {prefix + "app-flatpak-org.example.Viewer-x.scope\n", std::nullopt},
        {prefix + "app-gnome-org.gnome.Terminal-99.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [cgroup, expected] : cases) {
        EXPECT_EQ(LinuxApplicationDirectory::sandboxApplicationIdentifier(cgroup), expected) << cgroup;
    }
}

// A value of the wrong type is dropped by itself. The integer CFBundleName leaves the second field
// empty while the display name and identifier are still returned.
TEST(LinuxApplicationDirectory, ReadsInfoPlistStringsOnly) {
    const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.tool</string>
<key>CFBundleName</key><integer>3</integer>
<key>CFBundleDisplayName</key><string>Tool</string>
</dict></plist>)";
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist(plist),
              (ApplicationBundleInformation{"Tool", std::nullopt, "com.example.tool"}));
    // A well-formed property list whose root is no dictionary has no keys to read, so it counts as
    // no bundle information at all.
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist("<plist><array><string>x</string></array></plist>"),
              std::nullopt);
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist("not a property list"), std::nullopt);
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist(""), std::nullopt);
    // An array root gives nullopt in any case, as above. What this line adds is that the parser
    // returns at all: with one recursive call per level, fifty thousand levels could exhaust the
    // stack.
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist(testing::xmlNestedArrays(50'000)), std::nullopt);
    EXPECT_EQ(LinuxApplicationDirectory::parseInfoPlist(testing::binaryArrayChain(30, 2)), std::nullopt);

    const auto directory = fixtureDirectory();
    EXPECT_EQ(directory.bundleInformation("/Applications/Editor.app"),
              (ApplicationBundleInformation{"Editor", "EditorApp", "com.example.editor"}));
    EXPECT_EQ(directory.bundleInformation("/Applications/Missing.app"), std::nullopt);
    // The same bundle as in the first lookup, less the leading slash. It must not be resolved
    // against the root or the working directory.
    EXPECT_EQ(directory.bundleInformation("Applications/Editor.app"), std::nullopt) << "relative";
}

TEST(DesktopEntryIndex, ParsesTheDesktopEntryGroupOnly) {
    const auto entry = DesktopEntryIndex::parse("# comment\n"
                                                "[Desktop Entry]\n"
                                                "Type = Application\n"
                                                "Name=Two\\sWords\\\\ \n"
                                                "Name[fr]=Deux mots\n"
                                                "Name=Second value ignored\n"
                                                "Exec=\"/opt/My App/run\" --x\n"
                                                "Hidden=false\n"
                                                "[Desktop Action other]\n"
                                                "Exec=elsewhere\n"
                                                "TryExec=elsewhere\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Two Words\\");
    // Exec keeps its quotes here, because splitting it into words is left to execProgram.
    EXPECT_EQ(entry->exec, "\"/opt/My App/run\" --x");
    // A key that the group lacks reads as an empty string. A value here would mean that the action
    // group below had leaked into the entry.
    EXPECT_EQ(entry->tryExec, "");
    EXPECT_FALSE(entry->hidden);
    EXPECT_FALSE(DesktopEntryIndex::parse("[Other]\nName=x\n"));
    EXPECT_FALSE(DesktopEntryIndex::parse(""));
    // Only the long line is lost. The group header is enough to make an entry, so parse still
    // returns a value to look into.
    EXPECT_TRUE(DesktopEntryIndex::parse("[Desktop Entry]\nName=" + std::string(10000, 'x') + "\n")->name.empty())
        << "an overlong line is skipped";
}

TEST(DesktopEntryIndex, FindsTheProgramAnExecLineStarts) {
    // Quotes and backslash escapes are undone before the first word is taken. For env, assignments
    // and options are passed over, and -u also takes its argument: "env A=1 -u B /snap/bin/notes"
    // leaves /snap/bin/notes. Shells, Python and flatpak give nullopt because many unrelated
    // processes run the same executable, and one entry would then claim them all. A field code
    // such as %U is no program either.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"editor %F", "editor"},
        {"  /usr/bin/editor", "/usr/bin/editor"},
        {"\"/opt/My App/run\" --x", "/opt/My App/run"},
        {"\"/opt/quote\\\"d\" %u", "/opt/quote\"d"},
        {"env A=1 -u B /snap/bin/notes %U", "/snap/bin/notes"},
        {"/usr/bin/env GDK_BACKEND=x11 editor", "editor"},
        {"env A=1", std::nullopt},
        {"sh -c \"editor --wrapped\"", std::nullopt},
        {"/bin/bash script", std::nullopt},
        {"python3.11 -m tool", std::nullopt},
        {"/usr/bin/flatpak run org.example.Viewer", std::nullopt},
        {"%U", std::nullopt},
        {"\"/opt/unterminated", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [exec, expected] : cases) {
        EXPECT_EQ(DesktopEntryIndex::execProgram(exec), expected) << exec;
    }
}

TEST(DesktopEntryIndex, ResolvesLinksUnderTheRoot) {
    // The link's target is looked up under the root again and returned without it. Following it
    // with the host's own resolution would leave the fixture.
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(fixture, "/usr/bin/editor"), "/opt/editor/bin/editor");
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(fixture, "/usr/bin/../bin/./editor"), "/opt/editor/bin/editor");
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(fixture, "/usr/bin/missing"), std::nullopt);
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(fixture, "/usr/bin"), std::nullopt) << "a folder is no program";
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(fixture, "usr/bin/editor"), std::nullopt);

    testing::TemporaryDirectory tree;
    std::filesystem::create_directories(tree.path() / "bin");
    // One link is absolute and the other relative, so the loop closes only if absolute targets
    // restart at the tree's root: /bin/a leads to /bin/b, which leads back to /bin/a. The resolver
    // has to give up instead of following them for ever.
    std::filesystem::create_symlink("/bin/b", tree.path() / "bin/a");
    std::filesystem::create_symlink("a", tree.path() / "bin/b");
    EXPECT_EQ(DesktopEntryIndex::resolvedPath(tree.path(), "/bin/a"), std::nullopt) << "a link loop";
}

TEST(LinuxApplicationDirectory, FindsTheDesktopApplicationOfAProcess) {
    const auto directory = fixtureDirectory();
    // Flatpak: the sandbox id, named by its exported entry.
    EXPECT_EQ(directory.desktopApplication(1003, "/app/bin/viewer"),
              (DesktopApplication{"org.example.Viewer", "Example Viewer",
                                  "/var/lib/flatpak/exports/share/applications/org.example.Viewer.desktop"}));
    // Snap: "<snap>_<app>".
    EXPECT_EQ(directory.desktopApplication(1010, "/snap/notes/12/bin/notes"),
              (DesktopApplication{"notes_notes", "Notes", "/var/lib/snapd/desktop/applications/notes_notes.desktop"}));
    // The entry whose Exec program, found on the program path and followed
    // through its link, is the executable.
    EXPECT_EQ(directory.desktopApplication(1004, "/opt/editor/bin/editor"),
              (DesktopApplication{"org.example.Editor", "Example Editor",
                                  "/usr/share/applications/org.example.Editor.desktop"}));
    EXPECT_EQ(directory.desktopApplication(1006, "/usr/bin/bash"), std::nullopt)
        << "an entry that runs a shell claims no shell";
    EXPECT_EQ(directory.desktopApplication(1011, "/opt/hidden/hidden"), std::nullopt)
        << "hidden by the user's entry of the same id";
    EXPECT_EQ(directory.desktopApplication(1000, "/usr/bin/weird"), std::nullopt);
    // With no executable path, only the cgroup could name an application, and for this process it
    // yields none.
    EXPECT_EQ(directory.desktopApplication(4242, std::nullopt), std::nullopt);
}

TEST(DesktopEntryIndex, IndexesAgainOnlyWhenAFolderChanges) {
    testing::TemporaryDirectory tree;
    tree.write("opt/tool", "");
    const auto entry = tree.write("share/applications/tool.desktop", "[Desktop Entry]\nType=Application\n"
                                                                     "Name=First\nExec=/opt/tool\n");
    // An interval of zero lets each lookup check the folders at once, so the test needs no sleep.
    // /home/share does not exist yet, and the index must accept that and still notice it later.
    DesktopEntryIndex index(tree.path(), {"/share", "/home/share"}, {}, std::chrono::seconds(0));
    EXPECT_EQ(index.applicationStarting("/opt/tool")->displayName, "First");

    // Rewritten in place: the folder is unchanged, so nothing is read again.
    tree.write("share/applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Second\nExec=/opt/tool\n");
    EXPECT_EQ(index.applicationStarting("/opt/tool")->displayName, "First");

    // A new entry in a folder that did not exist before changes it.
    tree.write("home/share/applications/sub/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\n"
                                                            "TryExec=/opt/tool\nExec=/opt/tool\n");
    // A change in one folder causes the other's files to be read again too, which is how the
    // earlier rewrite to "Second" comes to light. Both entries now start /opt/tool, and the one
    // from the first data folder wins.
    EXPECT_EQ(index.applicationStarting("/opt/tool")->displayName, "Second");
    EXPECT_EQ(index.application("sub-other")->displayName, "Other") << "ids of sub-folders join with \"-\"";
    EXPECT_EQ(index.application("tool")->path, "/share/applications/tool.desktop");

    // Removing a file changes its folder, so the index drops the entry and the program falls to
    // the remaining one that starts it.
    std::filesystem::remove(entry);
    EXPECT_EQ(index.applicationStarting("/opt/tool")->identifier, "sub-other");
}

TEST(DesktopEntryIndex, VisitsEachFolderOnceAndBoundsTheEntries) {
    testing::TemporaryDirectory tree;
    tree.write("opt/tool", "");
    tree.write("share/applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool\n");
    tree.write("share/applications/kde/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
    // Links back to the folder itself (and to a sibling) would make the
    // scan's cost grow with the number of links to the power of the depth.
    for (const char* link : {"again", "loop", "self"}) {
        // The target is relative to the link's own folder, so each link leads back to
        // applications. Three of them give 3 routes after one step, 9 after two and 27 after
        // three.
        std::filesystem::create_directory_symlink(".", tree.path() / "share/applications" / link);
    }
    std::filesystem::create_directory_symlink("../applications/kde", tree.path() / "share/applications/kde-too");
    std::filesystem::create_directory_symlink("..", tree.path() / "share/applications/kde/up");
    // The data folder is listed twice, which must not add anything either.
    DesktopEntryIndex index(tree.path(), {"/share", "/share"}, {}, std::chrono::seconds(0));
    EXPECT_EQ(index.application("tool")->displayName, "Tool");
    // The folder is reachable as kde and as kde-too. It has to be indexed under its real name,
    // whichever of the two the listing returns first.
    EXPECT_EQ(index.application("kde-editor")->displayName, "Editor");
    for (const char* seenAgain : {"again-tool", "loop-self-tool", "self-kde-editor", "kde-too-editor", "kde-up-tool"}) {
        EXPECT_EQ(index.application(seenAgain), std::nullopt) << seenAgain << ": a folder scanned twice";
    }

    testing::TemporaryDirectory crowded;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        crowded.write(std::string("share/applications/") + name + ".desktop", "[Desktop Entry]\nType=Application\n");
    }
    // The last argument limits how many entries are indexed. Five files against a limit of three
    // leave two out.
    DesktopEntryIndex bounded(crowded.path(), {"/share"}, {}, std::chrono::seconds(0), 3);
    // The hits are counted, not named, because the order of a directory listing depends on the
    // file system.
    int indexed = 0;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        indexed += bounded.application(name) ? 1 : 0;
    }
    EXPECT_EQ(indexed, 3) << "the folder's first three entries, in the order it lists them";
}

TEST(LinuxApplicationDirectory, SkipsPipesWhereBundleAndEntryFilesShouldBe) {
    testing::TemporaryDirectory tree;
    tree.write("opt/tool", "");
    tree.write("share/applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool\n");
    std::filesystem::create_directories(tree.path() / "Applications/Pipe.app/Contents");
    const std::vector<std::filesystem::path> pipes{tree.path() / "Applications/Pipe.app/Contents/Info.plist",
                                                   tree.path() / "share/applications/pipe.desktop"};
    for (const auto& pipe : pipes) {
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    }
    const LinuxApplicationDirectory directory(tree.path(), {"/share"}, {});
    // The task borrows directory by reference, which works because the future is declared later
    // and so destroyed first, and the destructor of a std::async future waits for its task.
    auto lookups = std::async(std::launch::async, [&directory] {
        // This tree has no process folders, so process 0 can be matched by its executable alone.
        return std::pair(directory.bundleInformation("/Applications/Pipe.app"),
                         directory.desktopApplication(0, "/opt/tool"));
    });
    // A reader that opened a pipe would wait for a writer for ever: be that
    // writer, so that a failure ends instead of hanging the suite.
    if (lookups.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A non-fatal failure lets the loop below run. Returning here would block in the future's
        // destructor, as the task would still be waiting.
        ADD_FAILURE() << "a lookup waits on a pipe";
        while (lookups.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            for (const auto& pipe : pipes) {
                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it,
                // so the test cannot hang itself. When a reader waits, the open wakes it and the
                // close gives it end of file. The loop repeats because the task may go on to
                // another pipe.
                const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
    }
    const auto [bundle, application] = lookups.get();
    EXPECT_EQ(bundle, std::nullopt);
    ASSERT_TRUE(application);
    // The pipe in the same folder costs only itself: the regular entry beside it is still found.
    EXPECT_EQ(application->identifier, "tool");
}

} // namespace
} // namespace torrivane
