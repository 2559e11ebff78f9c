#include "platform/linux/ProcessSignaller.h"

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace torrivane {

// Called through syscall(2): the C library's wrappers are newer than some of
// the systems we build on.

FileDescriptor PidfdProcessSignaller::open(std::int32_t processIdentifier) {
    if (processIdentifier < 1) {
        return FileDescriptor();
    }
    // Process descriptors are always closed on exec.
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, processIdentifier, 0u)));
}

bool PidfdProcessSignaller::send(const FileDescriptor& process, int signal) {
    return process.isOpen() && ::syscall(SYS_pidfd_send_signal, process.get(), signal, nullptr, 0u) == 0;
}

} // namespace torrivane
