#pragma once

#include "platform/SystemLog.h"

namespace torrivane {

// A system log that keeps nothing.
class NullSystemLog final : public SystemLog {
public:
    void write(SystemLogLevel, std::string_view, std::string_view, std::string_view) override {}
};

} // namespace torrivane
