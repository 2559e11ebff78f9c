#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "app/Scheduler.h"

namespace torrivane::testing {

// Virtual time: nothing runs until the test advances the clock. Actions run
// in due order (equal due times in scheduling order), each with `now()` at
// its due time; actions scheduled while advancing run too when they fall
// within the advanced span. `settle` runs before and after each action, so a
// test can let the event loop deliver results of work on other threads.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(Date start = Date{std::chrono::duration<double>(1'800'000'000.0)}) : current(start) {}

    std::function<void()> settle = [] {};

    Date now() const override { return current; }

    TimerID schedule(Duration delay, std::function<void()> action) override {
        const TimerID id = nextID++;
        const Date due = current + std::chrono::duration<double>(std::max(delay, Duration::zero()));
        pending.emplace(std::make_pair(due, id), std::move(action));
        return id;
    }

    void cancel(TimerID timer) override {
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            if (entry->first.second == timer) {
                pending.erase(entry);
                return;
            }
        }
    }

    // Moves the clock forward by `span`, running every action that falls due.
    void advance(Duration span) {
        const Date end = current + std::chrono::duration<double>(span);
        settle();
        while (!pending.empty() && pending.begin()->first.first <= end) {
            auto entry = pending.begin();
            current = std::max(current, entry->first.first);
            auto action = std::move(entry->second);
            pending.erase(entry);
            action();
            settle();
        }
        current = std::max(current, end);
    }

    // Runs what is due now (zero delays) without moving the clock.
    void runDue() { advance(Duration::zero()); }

    std::size_t pendingCount() const { return pending.size(); }
    // The delay until the next action, if any.
    std::optional<Duration> nextDelay() const {
        if (pending.empty()) {
            return std::nullopt;
        }
        return std::chrono::duration_cast<Duration>(pending.begin()->first.first - current);
    }

private:
    Date current;
    TimerID nextID = 1;
    std::map<std::pair<Date, TimerID>, std::function<void()>> pending;
};

} // namespace torrivane::testing
