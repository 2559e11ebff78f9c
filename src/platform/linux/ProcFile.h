#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace torrivane {

// An open file descriptor, closed when it goes away.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    int release();

private:
    int descriptor_ = -1;
};

// Reads of kernel files with fixed buffers: the kernel builds these files on
// every open, so we open relative to a folder we keep open, read once into the
// caller's buffer and close, with no stream and no allocation.
namespace ProcFile {

// "<pid>/<file>" (or "<pid>" alone) in a fixed buffer, for `openat` under /proc.
class ProcessFilePath {
public:
    ProcessFilePath(std::int32_t processIdentifier, std::string_view file);
    const char* c_str() const { return text_.data(); }

private:
    std::array<char, 48> text_{};
};

// Opens a folder (for `openat`), following symbolic links.
FileDescriptor openFolder(const char* path);

// Up to `buffer.size()` bytes of the regular file `name` under `folder`
// (AT_FDCWD for a whole path); the text read (possibly cut at the buffer's
// end) or nothing when it cannot be read or is no regular file. Never waits
// (a FIFO gives nothing).
std::optional<std::string_view> read(int folder, const char* name, std::span<char> buffer);

// Opens `name` under a procfs folder for reading, without the checks `read`
// makes for trees that are not procfs: the files procfs makes are regular
// and never wait.
FileDescriptor openKernelFile(int folder, const char* name);

// Up to `buffer.size()` bytes of an open file from its start; nothing when it
// cannot be read (on procfs, a file of a process that has ended). Procfs makes
// the text anew at each read from the start, so a file kept open can be read
// again and again.
std::optional<std::string_view> readFromStart(int file, std::span<char> buffer);

// The target of the link `name` under `folder`, written into `buffer`; nothing
// when it is no link or cannot be read. A target as long as the buffer is
// returned as it is (cut).
std::optional<std::string_view> readLink(int folder, const char* name, std::span<char> buffer);

} // namespace ProcFile

} // namespace torrivane
