#pragma once

#include <mutex>
#include <syslog.h>

#include "platform/SystemLog.h"

namespace torrivane {

// The system log through syslog(3), ident "app.torrivane". The subsystem and
// category lead the line; the text is always passed as "%s", never as a format.
class SyslogSystemLog final : public SystemLog {
public:
    // syslog(3)'s signature; tests pass a recorder to see what reaches it.
    using SyslogFunction = void (*)(int priority, const char* format, ...);

    explicit SyslogSystemLog(SyslogFunction function = ::syslog);
    ~SyslogSystemLog() override;

    void write(SystemLogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view text) override;

    // The line written for one event, without the priority.
    static std::string formattedLine(std::string_view subsystem, std::string_view category, std::string_view text);

private:
    SyslogFunction syslog_;
    std::mutex mutex_;
};

} // namespace torrivane
