#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ApplicationDirectory.h"
#include "platform/ProcessTable.h"
#include "platform/RunningApplications.h"
#include "platform/linux/ProcessSignaller.h"

namespace torrivane {

// The running applications of this user from the process table: an
// application is the set of this user's processes that belong to one
// installed application (by bundle identifier, Flatpak or Snap id or desktop
// file id, else by bundle path), as the process sampler groups them.
//
// Quitting sends SIGTERM, force quitting SIGKILL, to each process through a
// descriptor opened at that moment, and only after the process behind it
// proves to be the one listed (same start time and user). This program's own
// process and processes of other users (root included) are never signalled.
class ProcfsRunningApplications final : public RunningApplications {
public:
    // `userIdentifier` is the user whose applications these are (this
    // program's real user), `ownProcessIdentifier` this program's process.
    ProcfsRunningApplications(std::shared_ptr<const ProcessTable> table,
                              std::shared_ptr<const ApplicationDirectory> applications,
                              std::shared_ptr<ProcessSignaller> signaller, std::int32_t ownProcessIdentifier,
                              std::uint32_t userIdentifier);

    // The machine's applications of this program's user, this program being
    // the calling process.
    static std::unique_ptr<ProcfsRunningApplications> forThisProgram();

    // In order of each application's lowest process id. The application's own
    // process is this program's when it is one of them (so it is never asked
    // to quit), else its earliest started one.
    std::vector<RunningApplication> runningApplications() const override;

    bool terminate(const RunningApplication& application) override;
    bool forceTerminate(const RunningApplication& application) override;

private:
    bool signal(const RunningApplication& application, int signal);
    bool isStillListedProcess(const RunningProcess& process) const;

    std::shared_ptr<const ProcessTable> table_;
    std::shared_ptr<const ApplicationDirectory> applications_;
    std::shared_ptr<ProcessSignaller> signaller_;
    std::int32_t ownProcessIdentifier_;
    std::uint32_t userIdentifier_;
};

} // namespace torrivane
