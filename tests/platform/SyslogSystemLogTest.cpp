#include <string>

#include <gtest/gtest.h>

#include "platform/linux/SyslogSystemLog.h"

namespace torrivane {
namespace {

TEST(SyslogSystemLog, LineCarriesSubsystemAndCategoryAndSurvivesANul) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"Darwin thermal pressure raw state: 2 -> heavy",
         "[app.torrivane:thermal] Darwin thermal pressure raw state: 2 -> heavy"},
        // syslog stops at a NUL; the rest of the line must still arrive.
        {"before\0after"s, "[app.torrivane:thermal] before after"},
        {"", "[app.torrivane:thermal] "},
    };
    for (const auto& [text, line] : cases) {
        EXPECT_EQ(SyslogSystemLog::formattedLine("app.torrivane", "thermal", text), line);
    }
}

} // namespace
} // namespace torrivane
