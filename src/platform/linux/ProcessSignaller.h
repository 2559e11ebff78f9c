#pragma once

#include <cstdint>

#include "platform/linux/ProcFile.h"

namespace torrivane {

// Signals through a process file descriptor: the descriptor names the process
// that held the id when it was opened, so a signal sent through it never
// reaches a later process that was given the same id.
class ProcessSignaller {
public:
    virtual ~ProcessSignaller() = default;

    // A descriptor of the process that holds the id now; not open when there is none.
    virtual FileDescriptor open(std::int32_t processIdentifier) = 0;

    // Whether the kernel delivered `signal` to the process.
    virtual bool send(const FileDescriptor& process, int signal) = 0;
};

// The kernel's pidfd_open and pidfd_send_signal.
class PidfdProcessSignaller final : public ProcessSignaller {
public:
    FileDescriptor open(std::int32_t processIdentifier) override;
    bool send(const FileDescriptor& process, int signal) override;
};

} // namespace torrivane
