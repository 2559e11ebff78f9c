/*
 * Checks the line that is built for syslog and the way it is handed over. A recording function
 * takes the place of syslog and stores each call in a shared list, which a test must clear before
 * it writes.
 */
#include <cstdarg>
#include <string>
#include <syslog.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/SyslogSystemLog.h"

namespace torrivane {
namespace {

TEST(SyslogSystemLog, LineCarriesSubsystemAndCategoryAndSurvivesANul) {
    using namespace std::string_literals;
    // The s suffix keeps the text behind the NUL, where a plain literal would end.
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

struct SyslogCall {
    int priority = 0;
    std::string format;
    std::string argument; // the one argument of a "%s" format
};
// Global, because a plain function cannot capture a list.
std::vector<SyslogCall> syslogCalls;

void recordingSyslog(int priority, const char* format, ...) {
    SyslogCall call{priority, format, {}};
    // Reading an argument that was not passed is undefined, so other formats are only recorded.
    if (call.format == "%s") {
        std::va_list arguments;
        va_start(arguments, format);
        call.argument = va_arg(arguments, const char*);
        va_end(arguments);
    }
    syslogCalls.push_back(std::move(call));
}

TEST(SyslogSystemLog, PassesTheTextAsTheArgumentOfAPlainFormat) {
    syslogCalls.clear();
    SyslogSystemLog log(recordingSyslog);
    // Used as a format, this text would fetch arguments nobody passed, and %n would even write
    // through one.
    log.write(SystemLogLevel::error, "app.torrivane", "app", "100% %s%n%x from \"%p\"");
    log.write(SystemLogLevel::info, "app.torrivane", "settings", "info");
    log.write(SystemLogLevel::debug, "app.torrivane", "thermal", "debug");
    ASSERT_EQ(syslogCalls.size(), 3u);
    for (const auto& call : syslogCalls) {
        EXPECT_EQ(call.format, "%s") << "text must never be the format";
    }
    EXPECT_EQ(syslogCalls[0].argument, "[app.torrivane:app] 100% %s%n%x from \"%p\"");
    EXPECT_EQ(syslogCalls[0].priority, LOG_ERR);
    EXPECT_EQ(syslogCalls[1].priority, LOG_INFO);
    EXPECT_EQ(syslogCalls[2].priority, LOG_DEBUG);
}

} // namespace
} // namespace torrivane
