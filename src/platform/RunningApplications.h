#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torrivane {

// One process of a running application as it was seen when the list was
// read: a process is only ever signalled while it is still that process.
struct RunningProcess {
    std::int32_t processIdentifier = 0;
    // Start time since 1970, as the process table gives it.
    std::uint64_t startSeconds = 0;
    std::uint32_t startMicroseconds = 0;
    std::uint32_t userIdentifier = 0;

    bool operator==(const RunningProcess&) const = default;
};

// An application of this user that is running now.
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    // The path of the bundle (or of the file describing the application).
    std::optional<std::string> bundlePath;
    // The application's own process: the one to compare with this program's.
    std::int32_t processIdentifier = 0;
    // Every process that belongs to it, the application's own first.
    std::vector<RunningProcess> processes;

    bool operator==(const RunningApplication&) const = default;
};

// The running applications of this user, and asking one of them to quit.
// What the coordinator's quit and force-quit actions expect of the platform.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // Reads the list now; empty when it cannot be read.
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // Ask the application to quit, or end it at once; each says whether the
    // request was accepted.
    virtual bool terminate(const RunningApplication& application) = 0;
    virtual bool forceTerminate(const RunningApplication& application) = 0;
};

} // namespace torrivane
