/*
 * Checks the hand-driven scheduler that lets tests move time themselves, and the conversion from
 * seconds to whole nanoseconds. Callbacks and sleeping coroutines append to one list, whose order
 * shows when each ran.
 */
#include <gtest/gtest.h>

#include <QCoroTask>

#include "support/ManualScheduler.h"

namespace torrivane {
namespace {

// The mark is taken by value so that the coroutine keeps its own copy across the wait; the
// scheduler and the list are references and must outlive it.
QCoro::Task<> sleepThenMark(Scheduler& scheduler, Scheduler::Duration delay, std::vector<std::string>& marks,
                            std::string mark) {
    co_await scheduler.sleep(delay);
    marks.push_back(std::move(mark));
}

TEST(ManualScheduler, RunsDueActionsInTimeOrderAndCancelsOnRequest) {
    testing::ManualScheduler scheduler;
    const Date start = scheduler.now();
    std::vector<std::string> marks;
    scheduler.schedule(seconds(2), [&] { marks.push_back("2s"); });
    const auto cancelled = scheduler.schedule(seconds(1), [&] { marks.push_back("cancelled"); });
    // The inner delay counts from 1 s, when this action runs, not from the 1.9 s target, hence 1.5
    // s.
    scheduler.schedule(seconds(1), [&] {
        marks.push_back("1s");
        scheduler.schedule(seconds(0.5), [&] { marks.push_back("1.5s"); });
    });
    scheduler.cancel(cancelled);
    auto sleeping = sleepThenMark(scheduler, seconds(1.75), marks, "slept");

    scheduler.advance(seconds(1.9));
    EXPECT_EQ(marks, (std::vector<std::string>{"1s", "1.5s", "slept"}));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(seconds(0.1));
    EXPECT_EQ(marks.back(), "2s");
    EXPECT_DOUBLE_EQ((scheduler.now() - start).count(), 2.0);
}

TEST(Scheduler, SecondsBecomeWholeNanoseconds) {
    EXPECT_EQ(seconds(0.25).count(), 250'000'000);
    EXPECT_EQ(seconds(2.5).count(), 2'500'000'000);
}

} // namespace
} // namespace torrivane
