#include "platform/linux/SyslogSystemLog.h"

#include <string>
#include <syslog.h>

namespace torrivane {

namespace {

int priority(SystemLogLevel level) {
    switch (level) {
    case SystemLogLevel::debug:
        return LOG_DEBUG;
    case SystemLogLevel::info:
        return LOG_INFO;
    case SystemLogLevel::error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

SyslogSystemLog::SyslogSystemLog(SyslogFunction function) : syslog_(function) {
    // A literal, so the pointer syslog keeps stays valid.
    openlog(applicationLogSubsystem.data(), LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog() {
    closelog();
}

std::string SyslogSystemLog::formattedLine(std::string_view subsystem, std::string_view category,
                                           std::string_view text) {
    std::string line;
    line.reserve(subsystem.size() + category.size() + text.size() + 4);
    line.append("[").append(subsystem).append(":").append(category).append("] ").append(text);
    // syslog takes a C string: an embedded NUL would silently cut the line.
    for (char& character : line) {
        if (character == '\0') {
            character = ' ';
        }
    }
    return line;
}

void SyslogSystemLog::write(SystemLogLevel level, std::string_view subsystem, std::string_view category,
                            std::string_view text) {
    const std::string line = formattedLine(subsystem, category, text);
    std::lock_guard lock(mutex_);
    // Text from outside is never a format.
    syslog_(priority(level), "%s", line.c_str());
}

} // namespace torrivane
