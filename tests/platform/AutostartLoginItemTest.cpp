#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/linux/AutostartLoginItem.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// What desktop-file-validate says about a file, and its exit status.
std::pair<int, std::string> validate(const std::filesystem::path& file) {
    const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "could not run desktop-file-validate"};
    }
    std::string output;
    char buffer[512];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

AutostartLoginItem itemIn(const std::filesystem::path& folder, std::optional<std::string> executable) {
    return AutostartLoginItem(folder, [executable] { return executable; });
}

TEST(AutostartLoginItem, WritesAnEntryThatValidatesAndStartsThisProgramByItsPath) {
    const testing::TemporaryDirectory folder;
    // Blanks and every character the Exec quoting must escape.
    const std::string executable = "/opt/My Apps/\"tor\"`ri`$vane\\%u\n\tbin";
    auto item = itemIn(folder.path() / "config", executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.entryFile(), folder.path() / "config" / "autostart" / "torrivane.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    const auto [exitStatus, output] = validate(item.entryFile());
    EXPECT_EQ(exitStatus, 0) << output;
    EXPECT_EQ(output, "");

    // Read back by the desktop entry reader, the Exec value starts exactly this path.
    const auto text = AtomicFile::read(item.entryFile(), 65536);
    ASSERT_TRUE(text);
    const auto entry = DesktopEntryIndex::parse(*text);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Torrivane");
    EXPECT_FALSE(entry->hidden);
    // The reader leaves field codes alone, so the literal "%" reads back doubled.
    EXPECT_EQ(DesktopEntryIndex::execProgram(entry->exec), "/opt/My Apps/\"tor\"`ri`$vane\\%%u\n\tbin");
    EXPECT_NE(text->find(R"(Exec="/opt/My Apps/\\"tor\\"\\`ri\\`\\$vane\\\\%%u\n\tbin")"), std::string::npos) << *text;

    // Registering again replaces the entry; unregistering removes it.
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(std::filesystem::exists(item.entryFile()));
    EXPECT_EQ(item.unregisterItem(), std::nullopt);                                 // nothing left to remove
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "config" / "autostart")); // no temporary file left
}

TEST(AutostartLoginItem, StatusFollowsTheEntryAndTheProgramFile) {
    struct Case {
        const char* name;
        std::optional<std::string> entry; // nothing: no file
        bool executableFound;
        LoginItemStatus status;
    };
    const Case cases[] = {
        {"no entry", std::nullopt, true, LoginItemStatus::notRegistered},
        {"an entry", "[Desktop Entry]\nType=Application\nName=T\nExec=/x\n", true, LoginItemStatus::enabled},
        {"hidden", "[Desktop Entry]\nType=Application\nName=T\nExec=/x\nHidden=true\n", true,
         LoginItemStatus::notRegistered},
        {"hidden=false", "[Desktop Entry]\nHidden=false\n", true, LoginItemStatus::enabled},
        {"not a desktop entry", "just text\n", true, LoginItemStatus::notRegistered},
        {"program file gone", "[Desktop Entry]\nExec=/x\n", false, LoginItemStatus::notFound},
    };
    for (const auto& testCase : cases) {
        const testing::TemporaryDirectory folder;
        if (testCase.entry) {
            folder.write("autostart/torrivane.desktop", *testCase.entry);
        }
        auto item = itemIn(folder.path(), testCase.executableFound ? std::optional<std::string>("/x") : std::nullopt);
        EXPECT_EQ(item.status(), testCase.status) << testCase.name;
    }

    const testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "autostart" / "torrivane.desktop");
    EXPECT_EQ(itemIn(folder.path(), "/x").status(), LoginItemStatus::unknown); // cannot be read as an entry
}

TEST(AutostartLoginItem, FailuresCarryADomainAndACode) {
    const testing::TemporaryDirectory folder;
    // A regular file where the configuration folder should be: no one, root
    // included, can create the autostart folder inside it.
    folder.write("config", "not a folder");
    auto blocked = itemIn(folder.path() / "config", "/usr/bin/torrivane");
    const auto failure = blocked.registerItem();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, "POSIX");
    EXPECT_EQ(failure->code, ENOTDIR);
    EXPECT_FALSE(failure->localizedDescription.empty());
    EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);

    // A folder in the entry's place cannot be unlinked.
    std::filesystem::create_directories(folder.path() / "other" / "autostart" / "torrivane.desktop");
    const auto undeletable = itemIn(folder.path() / "other", "/usr/bin/torrivane").unregisterItem();
    ASSERT_TRUE(undeletable);
    EXPECT_EQ(undeletable->domain, "POSIX");
    EXPECT_EQ(undeletable->code, EISDIR);

    struct Case {
        std::filesystem::path configuration;
        std::optional<std::string> executable;
        std::int64_t code;
    };
    const Case cases[] = {
        {folder.path(), std::nullopt, 0},             // the program's file cannot be found
        {"", "/usr/bin/torrivane", 1},                // no home folder
        {folder.path(), "/usr/bin/tor\x01rivane", 2}, // a control character an entry cannot hold
        {folder.path(), "/usr/bin/\xff", 2},          // not UTF-8
    };
    for (const auto& testCase : cases) {
        const auto error = itemIn(testCase.configuration, testCase.executable).registerItem();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "AutostartLoginItemError");
        EXPECT_EQ(error->code, testCase.code);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "autostart"));
}

TEST(AutostartLoginItem, FindsThisTestProgramsOwnExecutable) {
    const auto executable = AutostartLoginItem::thisExecutable();
    ASSERT_TRUE(executable);
    EXPECT_EQ(std::filesystem::path(*executable).filename(), "torrivane_platform_tests");
}

} // namespace
} // namespace torrivane
