/*
 * Captures log writes as comparable records under a mutex, and hands out copies so a test can
 * inspect them while writing goes on.
 */
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/SystemLog.h"

namespace torrivane::testing {

struct LogLine {
    SystemLogLevel level;
    std::string subsystem;
    std::string category;
    std::string text;

    bool operator==(const LogLine&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LogLine. The level
// prints as its number.
inline void PrintTo(const LogLine& line, std::ostream* stream) {
    *stream << "{" << static_cast<int>(line.level) << ", " << line.subsystem << ", " << line.category << ", \""
            << line.text << "\"}";
}

// Keeps every system-log line so tests can read what was written.
class RecordingSystemLog final : public SystemLog {
public:
    void write(SystemLogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view text) override {
        std::lock_guard lock(mutex_);
        // The views are copied into strings because they may not outlive the call.
        lines_.push_back({level, std::string(subsystem), std::string(category), std::string(text)});
    }

    std::vector<LogLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        // lines() locks and copies. Locking here as well would deadlock, since the mutex is not
        // recursive.
        for (const auto& line : lines()) {
            result.push_back(line.text);
        }
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

} // namespace torrivane::testing
