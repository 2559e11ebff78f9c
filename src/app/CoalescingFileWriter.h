#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace torrivane {

// Writes one file atomically on a thread of its own, so that the caller never
// waits for the disk. Requests are written in order; a request that is still
// waiting when the next one comes is replaced by it, since only the newest
// contents matter. The bytes are made on the writer's thread, from what the
// request captured.
class CoalescingFileWriter {
public:
    using Contents = std::function<std::string()>;

    // `failed` runs on the writer's thread after a write that did not succeed.
    CoalescingFileWriter(std::filesystem::path path, std::function<void()> failed);
    // Waits for what was requested, then stops the thread.
    ~CoalescingFileWriter();
    CoalescingFileWriter(const CoalescingFileWriter&) = delete;
    CoalescingFileWriter& operator=(const CoalescingFileWriter&) = delete;

    void request(Contents contents);
    // Returns once every request made before has been written (or has failed).
    void flush();

private:
    void run();

    const std::filesystem::path path_;
    const std::function<void()> failed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Contents pending_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_; // started with the first request
};

} // namespace torrivane
