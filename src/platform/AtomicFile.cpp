/*
 * Replaces, reads and sets aside whole files. A write makes the missing folders, fills a temporary
 * file beside the target, flushes and closes it, and only then renames it over the target, so
 * readers find either the old or the new contents. A failing step leaves its reason in errno,
 * which is saved and returned as an error code.
 */
#include "platform/AtomicFile.h"

#include "platform/BoundedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torrivane {

namespace {

// errno is left as the failing call set it.
bool createFolders(const std::filesystem::path& folder) {
    // The parent of a bare file name is empty and means the working folder, so the recursion ends
    // here for relative paths.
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
    // EEXIST is accepted because another process may create the folder after the check above; the
    // check below confirms that it is one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        errno = ENOTDIR; // something else already stands there
        return false;
    }
    return true;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take only part of the bytes, so the rest goes round again.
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
        // A zero errno becomes EIO, so a failure never carries a code that means success.
        error = std::error_code(errorNumber != 0 ? errorNumber : EIO, std::generic_category());
        return false;
    };
    if (createMissingFolders && !createFolders(path.parent_path())) {
        return failed(errno);
    }
    std::string temporary = path.string() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data()); // created with 0600
    if (descriptor < 0) {
        return failed(errno);
    }
    int failure = 0;
    // Without the flush, a crash after the rename could leave the new name on incomplete data.
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0) {
        // Saved now, because close and unlink below may change errno.
        failure = errno;
    }
    if (::close(descriptor) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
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

} // namespace torrivane
