#include "platform/linux/ProcFile.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torrivane {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

namespace ProcFile {

ProcessFilePath::ProcessFilePath(std::int32_t processIdentifier, std::string_view file) {
    // 11 characters hold any 32-bit id; longer file names are cut.
    char* end = std::to_chars(text_.data(), text_.data() + 11, processIdentifier).ptr;
    if (!file.empty()) {
        *end++ = '/';
        const auto room = static_cast<std::size_t>(text_.data() + text_.size() - 1 - end);
        end += file.copy(end, room);
    }
    *end = '\0';
}

FileDescriptor openFolder(const char* path) {
    return FileDescriptor(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string_view> read(int folder, const char* name, std::span<char> buffer) {
    if ((folder < 0 && folder != AT_FDCWD) || buffer.empty()) {
        return std::nullopt;
    }
    // A root that is not procfs (a copied tree) may hold a FIFO or a device
    // where a file should be: open without waiting and read only regular files.
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return readFromStart(file.get(), buffer);
}

FileDescriptor openKernelFile(int folder, const char* name) {
    return FileDescriptor(folder < 0 ? -1 : ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

std::optional<std::string_view> readFromStart(int file, std::span<char> buffer) {
    if (file < 0 || buffer.empty()) {
        return std::nullopt;
    }
    // A short read means the end of the file, for kernel files as for
    // regular ones, so a small file costs one read.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t wanted = buffer.size() - filled;
        const ssize_t count = ::pread(file, buffer.data() + filled, wanted, static_cast<off_t>(filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(count) < wanted) {
            break;
        }
    }
    return std::string_view(buffer.data(), filled);
}

std::optional<std::string_view> readLink(int folder, const char* name, std::span<char> buffer) {
    if (folder < 0 || buffer.empty()) {
        return std::nullopt;
    }
    const ssize_t count = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (count < 1) {
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(count));
}

} // namespace ProcFile

} // namespace torrivane
