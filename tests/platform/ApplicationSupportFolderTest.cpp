/*
 * Runs a table of data home and home values through the folder lookup: an absolute data home wins,
 * then .local/share under an absolute home, and otherwise the path is empty.
 */
#include <gtest/gtest.h>

#include "platform/ApplicationSupportFolder.h"

namespace torrivane {
namespace {

TEST(ApplicationSupportFolder, FollowsXDGDataHomeThenTheHomeFolder) {
    // nullopt stands for an unset variable and "" for one set to nothing; for the data home both
    // fall back to the home folder.
    struct Case {
        std::optional<std::string_view> dataHome;
        std::optional<std::string_view> home;
        std::filesystem::path folder;
    };
    const Case cases[] = {
        {"/data/user", "/home/user", "/data/user"},
        {std::nullopt, "/home/user", "/home/user/.local/share"},
        {"", "/home/user", "/home/user/.local/share"},
        {"relative/data", "/home/user", "/home/user/.local/share"}, // not absolute: ignored
        {std::nullopt, "relative", ""},                             // no absolute home: nowhere
        {std::nullopt, std::nullopt, ""},
        {"/data/user", std::nullopt, "/data/user"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(applicationSupportFolder(testCase.dataHome, testCase.home), testCase.folder)
            << testCase.dataHome.value_or("(unset)") << " " << testCase.home.value_or("(unset)");
    }
}

} // namespace
} // namespace torrivane
