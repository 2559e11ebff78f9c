#include "platform/AtomicFile.h"

#include "platform/BoundedFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torrivane {

namespace {

std::atomic<AtomicFileFaultInjector*> faultInjector{nullptr};

// The injected error of `step`, 0 when the step is to run (always without an injector).
int injectedFault(AtomicFileStep step, const std::filesystem::path& path) {
    AtomicFileFaultInjector* const injector = faultInjector.load(std::memory_order_acquire);
    return injector == nullptr ? 0 : injector->fault(step, path);
}

// False with errno set to the injected error, when there is one.
bool runs(AtomicFileStep step, const std::filesystem::path& path) {
    if (const int error = injectedFault(step, path)) {
        errno = error;
        return false;
    }
    return true;
}

// errno is left as the failing call set it.
bool createFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return true;
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    if (!createFolders(folder.parent_path())) {
        return false;
    }
    if (!runs(AtomicFileStep::createFolder, folder)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        errno = ENOTDIR; // something else already stands there
        return false;
    }
    return true;
}

bool writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path) {
    if (const int error = injectedFault(AtomicFileStep::write, path)) {
        // A full disk or a failing device stops a write part of the way.
        const std::string_view part = bytes.substr(0, bytes.size() / 2);
        if (!part.empty() && ::write(descriptor, part.data(), part.size()) < 0) {
            // the injected error is the one reported
        }
        errno = error;
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    return writeReportingError(path, bytes, ignored);
}

bool AtomicFile::writeReportingError(const std::filesystem::path& path, std::string_view bytes, std::error_code& error,
                                     bool createMissingFolders) {
    error.clear();
    const auto failed = [&error](int errorNumber) {
        error = std::error_code(errorNumber != 0 ? errorNumber : EIO, std::generic_category());
        return false;
    };
    if (createMissingFolders && !createFolders(path.parent_path())) {
        return failed(errno);
    }
    if (!runs(AtomicFileStep::createTemporary, path)) {
        return failed(errno);
    }
    std::string temporary = path.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data()); // created with 0600
    if (descriptor < 0) {
        return failed(errno);
    }
    int failure = 0;
    if (!writeAll(descriptor, bytes, path) || !runs(AtomicFileStep::sync, path) || ::fsync(descriptor) != 0) {
        failure = errno;
    }
    if ((::close(descriptor) != 0 || !runs(AtomicFileStep::close, path)) && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && injectedFault(AtomicFileStep::crashBeforeRename, path) != 0) {
        return failed(EIO); // as if the process had ended here: the temporary file stays
    }
    if (failure == 0 && (!runs(AtomicFileStep::rename, path) || ::rename(temporary.c_str(), path.c_str()) != 0)) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return failed(failure);
    }
    return true;
}

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path, std::size_t maximumBytes) {
    return readBoundedFile(path, maximumBytes);
}

bool AtomicFile::moveAside(const std::filesystem::path& path) {
    return ::rename(path.c_str(), asidePath(path).c_str()) == 0;
}

std::filesystem::path AtomicFile::asidePath(const std::filesystem::path& path) {
    return path.string() + ".corrupt";
}

AtomicFileFaultInjector* AtomicFile::setFaultInjector(AtomicFileFaultInjector* injector) {
    return faultInjector.exchange(injector, std::memory_order_acq_rel);
}

} // namespace torrivane
