/*
 * Passes file contents from callers to one worker thread through a single slot, `pending_`, which
 * `mutex_` guards together with the flags. `request` fills the slot, `run` empties it and writes,
 * and `flush` and the destructor wait until both slot and `writing_` are clear.
 */
#include "app/CoalescingFileWriter.h"

#include <utility>

#include "platform/AtomicFile.h"

namespace torrivane {

CoalescingFileWriter::CoalescingFileWriter(std::filesystem::path path, std::function<void()> failed)
    : path_(std::move(path)), failed_(std::move(failed)) {}

CoalescingFileWriter::~CoalescingFileWriter() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_ && !writing_; });
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CoalescingFileWriter::request(Contents contents) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(contents);
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
        }
    }
    changed_.notify_all();
}

void CoalescingFileWriter::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !writing_; });
}

void CoalescingFileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) {
            return; // stopping with nothing left
        }
        const Contents contents = std::exchange(pending_, nullptr);
        // Set under the same lock that emptied `pending_`, so a waiting `flush` cannot take the
        // gap before the write for completion.
        writing_ = true;
        lock.unlock();
        const bool written = AtomicFile::write(path_, contents());
        if (!written && failed_) {
            // `writing_` is still true here, so a callback that called `flush` would wait for
            // ever.
            failed_();
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace torrivane
