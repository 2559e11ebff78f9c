#pragma once

#include <string_view>

namespace torrivane {

// The program's subsystem on every line of the system log, and its syslog
// ident: there is no application bundle here to name it.
inline constexpr std::string_view applicationLogSubsystem = "app.torrivane";

enum class SystemLogLevel { debug, info, error };

// The system's own log: one line with a subsystem and a category.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(SystemLogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view text) = 0;
};

// The one installed at start-up (PlatformSources.h); the null platform's until then.
SystemLog& processSystemLog();

} // namespace torrivane
