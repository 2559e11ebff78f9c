/*
 * Groups this user's processes into applications and sends quit signals to them. A listing walks
 * the process table once, drops system processes and those of other users, asks which application
 * each remaining process belongs to, and collects the processes under one string key per
 * application. Each listed process carries its start time. Both quit methods share one signalling
 * path, which uses that start time to recognise a process id that has passed to another process
 * since the listing was made.
 */
#include "platform/linux/ProcfsRunningApplications.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

#include "base/UnicodeText.h"
#include "platform/ApplicationIdentity.h"
#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"

namespace torrivane {
namespace {

// The application is kept per process because members of one group can differ, for instance in
// path when they share an identifier. The group reports the one held by its front member.
struct Member {
    RunningProcess process;
    ApplicationBundleInfo application;
};

// Compares seconds, then microseconds, then process id, so two different processes never tie. With
// (10, 500, 42), (10, 500, 57) and (10, 900, 7), the first counts as the earliest.
bool startedEarlier(const RunningProcess& left, const RunningProcess& right) {
    return std::tie(left.startSeconds, left.startMicroseconds, left.processIdentifier) <
           std::tie(right.startSeconds, right.startMicroseconds, right.processIdentifier);
}

} // namespace

ProcfsRunningApplications::ProcfsRunningApplications(std::shared_ptr<const ProcessTable> table,
                                                     std::shared_ptr<const ApplicationDirectory> applications,
                                                     std::shared_ptr<ProcessSignaller> signaller,
                                                     std::int32_t ownProcessIdentifier, std::uint32_t userIdentifier)
    : table_(std::move(table)), applications_(std::move(applications)), signaller_(std::move(signaller)),
      ownProcessIdentifier_(ownProcessIdentifier), userIdentifier_(userIdentifier) {}

std::unique_ptr<ProcfsRunningApplications> ProcfsRunningApplications::forThisProgram() {
    return std::make_unique<ProcfsRunningApplications>(
        std::make_shared<ProcfsProcessTable>(), std::make_shared<LinuxApplicationDirectory>(),
        std::make_shared<PidfdProcessSignaller>(), static_cast<std::int32_t>(::getpid()),
        static_cast<std::uint32_t>(::getuid()));
}

std::vector<RunningApplication> ProcfsRunningApplications::runningApplications() const {
    if (!table_) {
        return {};
    }
    // Keyed as the sampler groups: the identifier when there is one, else the path.
    std::map<std::string, std::vector<Member>> groups;
    // The map iterates in key order, so the order in which applications were first met is kept
    // here.
    std::vector<std::string> order;
    for (const std::int32_t processIdentifier : table_->processIdentifiers()) {
        // A process can end between the listing of ids and this read, so a missing answer just
        // skips it.
        const auto task = table_->taskInformation(processIdentifier);
        if (!task || (task->flags & ProcessTaskInformation::systemProcessFlag) != 0) {
            continue;
        }
        if (task->userIdentifier != userIdentifier_) {
            continue;
        }
        auto executable = table_->executablePath(processIdentifier);
        if (executable) {
            executable = validUTF8(*executable);
        }
        // An absent executable path is passed on too: the process is dropped only if neither an
        // identifier nor a path comes back.
        auto application = ApplicationIdentity::ofProcess(applications_.get(), processIdentifier, executable);
        std::string key;
        if (application.identifier) {
            // The prefixes keep an identifier and a path with the same text in separate groups.
            key = "identifier:" + *application.identifier;
        } else if (application.path) {
            key = "path:" + *application.path;
        } else {
            continue;
        }
        auto [group, added] = groups.try_emplace(key);
        if (added) {
            order.push_back(key);
        }
        // The key holds its own copy of the identifier or path, so the application can be moved
        // away here.
        group->second.push_back(
            {RunningProcess{processIdentifier, task->startSeconds, task->startMicroseconds, task->userIdentifier},
             std::move(application)});
    }

    std::vector<RunningApplication> result;
    result.reserve(order.size());
    for (const auto& key : order) {
        auto& members = groups[key];
        auto own = std::find_if(members.begin(), members.end(), [this](const Member& member) {
            return member.process.processIdentifier == ownProcessIdentifier_;
        });
        // A group is created only together with its first member, so it is never empty and
        // min_element has a member to return.
        if (own == members.end()) {
            own = std::min_element(members.begin(), members.end(), [](const Member& left, const Member& right) {
                return startedEarlier(left.process, right.process);
            });
        }
        // Brings the chosen member to the front and keeps the others in order: with C chosen, A,
        // B, C becomes C, A, B.
        std::rotate(members.begin(), own, own + 1);
        RunningApplication application;
        application.bundleIdentifier = members.front().application.identifier;
        application.bundlePath = members.front().application.path;
        application.processIdentifier = members.front().process.processIdentifier;
        for (auto& member : members) {
            application.processes.push_back(member.process);
        }
        result.push_back(std::move(application));
    }
    return result;
}

bool ProcfsRunningApplications::terminate(const RunningApplication& application) {
    // A process may handle or ignore SIGTERM, so true means that a signal was sent, not that
    // anything has ended.
    return signal(application, SIGTERM);
}

bool ProcfsRunningApplications::forceTerminate(const RunningApplication& application) {
    return signal(application, SIGKILL);
}

// One successful send is enough for true, even when other processes were skipped or failed. An
// empty process list gives false.
bool ProcfsRunningApplications::signal(const RunningApplication& application, int signalNumber) {
    if (!table_ || !signaller_) {
        return false;
    }
    bool accepted = false;
    for (const auto& process : application.processes) {
        if (process.processIdentifier < 1 || process.processIdentifier == ownProcessIdentifier_ ||
            process.userIdentifier != userIdentifier_ || process.startSeconds == 0) {
            continue; // never ourselves, another user, or a process we could not tell from a successor
        }
        // The descriptor holds on to whichever process has the id now; the
        // check after opening it tells whether that is still the listed one.
        const FileDescriptor descriptor = signaller_->open(process.processIdentifier);
        if (!descriptor.isOpen() || !isStillListedProcess(process)) {
            continue;
        }
        if (signaller_->send(descriptor, signalNumber)) {
            accepted = true;
        }
    }
    return accepted;
}

// A process listed as id 4312 with start 1000 s fails here if id 4312 now belongs to one started
// at 1900 s. The caller must have checked that table_ is set.
bool ProcfsRunningApplications::isStillListedProcess(const RunningProcess& process) const {
    const auto task = table_->taskInformation(process.processIdentifier);
    if (!task || task->startSeconds != process.startSeconds || task->startMicroseconds != process.startMicroseconds ||
        (task->flags & ProcessTaskInformation::systemProcessFlag) != 0) {
        return false;
    }
    // The user is compared again because a process can change its user while its id and start time
    // stay the same.
    return task->userIdentifier == userIdentifier_;
}

} // namespace torrivane
