#pragma once

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"

namespace torrivane::testing {

// One way a write of a kept file can fail.
struct AtomicFileFault {
    const char* name;
    AtomicFileStep step;
    int error;
};

inline std::ostream& operator<<(std::ostream& stream, const AtomicFileFault& fault) {
    return stream << fault.name;
}

// Test names for suites instantiated over these tables.
struct AtomicFileFaultName {
    std::string operator()(const ::testing::TestParamInfo<AtomicFileFault>& test) const { return test.param.name; }
};

// Faults of a write over an existing file, in the order the steps run.
inline constexpr AtomicFileFault replacingFileFaults[] = {
    {"NoSpaceForTheNewFile", AtomicFileStep::createTemporary, ENOSPC},
    {"FolderNotWritable", AtomicFileStep::createTemporary, EACCES},
    {"ReadOnlyFileSystem", AtomicFileStep::createTemporary, EROFS},
    {"DiskFullWhileWriting", AtomicFileStep::write, ENOSPC},
    {"InputOutputErrorWhileWriting", AtomicFileStep::write, EIO},
    {"SyncFails", AtomicFileStep::sync, EIO},
    {"CloseFails", AtomicFileStep::close, EIO},
    {"RenameRefused", AtomicFileStep::rename, EACCES},
    {"CrashBetweenWriteAndRename", AtomicFileStep::crashBeforeRename, 1},
};

// Faults of creating the missing folder of a file.
inline constexpr AtomicFileFault folderCreationFaults[] = {
    {"NoSpaceForTheFolder", AtomicFileStep::createFolder, ENOSPC},
    {"ParentNotWritable", AtomicFileStep::createFolder, EACCES},
    {"FolderOnReadOnlyFileSystem", AtomicFileStep::createFolder, EROFS},
};

// Makes one step of every `AtomicFile::write` fail while it exists.
class ScopedAtomicFileFault final : public AtomicFileFaultInjector {
public:
    explicit ScopedAtomicFileFault(const AtomicFileFault& fault)
        : step_(fault.step), error_(fault.error), previous_(AtomicFile::setFaultInjector(this)) {}
    ScopedAtomicFileFault(const ScopedAtomicFileFault&) = delete;
    ScopedAtomicFileFault& operator=(const ScopedAtomicFileFault&) = delete;
    ~ScopedAtomicFileFault() override { AtomicFile::setFaultInjector(previous_); }

    int fault(AtomicFileStep step, const std::filesystem::path&) override {
        if (step != step_) {
            return 0;
        }
        ++hits_;
        return error_;
    }

    // How many writes reached the failing step.
    int hits() const { return hits_; }

private:
    AtomicFileStep step_;
    int error_;
    AtomicFileFaultInjector* previous_;
    std::atomic<int> hits_{0};
};

// The names in `folder` other than `keep`: what a failed write left behind.
inline std::vector<std::string> strayFiles(const std::filesystem::path& folder, const std::string& keep) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name != keep) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace torrivane::testing
