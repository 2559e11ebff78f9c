#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>

#include <QCoroTask>

#include "platform/Date.h"

namespace torrivane {

// The one source of time for the coordinator and the views: the current date,
// and actions run later on the main thread. The program uses QtScheduler;
// tests drive a manual one in virtual time.
class Scheduler {
public:
    using Duration = std::chrono::nanoseconds;
    using TimerID = std::uint64_t;

    virtual ~Scheduler() = default;

    virtual Date now() const = 0;
    // Runs `action` once on the main thread after `delay` (0 or less: at the
    // next turn of the event loop, never inside this call).
    virtual TimerID schedule(Duration delay, std::function<void()> action) = 0;
    // Cancels a scheduled action; an unknown or already run timer is ignored.
    virtual void cancel(TimerID timer) = 0;

    // A task sleep: resumes on the main thread after `delay`. It cannot fail.
    QCoro::Task<> sleep(Duration delay) { co_await SleepAwaiter{*this, delay}; }

private:
    struct SleepAwaiter {
        Scheduler& scheduler;
        Duration delay;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            scheduler.schedule(delay, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
};

// Seconds as a scheduler duration, rounded to whole nanoseconds.
inline Scheduler::Duration seconds(double value) {
    return std::chrono::duration_cast<Scheduler::Duration>(std::chrono::duration<double>(value));
}

} // namespace torrivane
