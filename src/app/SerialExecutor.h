#pragma once

#include <future>
#include <memory>
#include <utility>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace torrivane {

// One background thread that runs jobs one at a time, in the order they were
// queued. The coordinator gives each engine its own, so engine calls never
// block the main thread and calls to one engine keep their order.
class SerialExecutor {
public:
    SerialExecutor() { pool_.setMaxThreadCount(1); }
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;
    // Waits for every queued job.
    ~SerialExecutor() { pool_.waitForDone(); }

    // Queues `job`; the future finishes with its result. Await it as a named
    // value: GCC 12 destroys the temporaries of a co_await expression twice,
    // which would release the job's captures one time too many.
    template <typename Job> auto run(Job&& job) { return QtConcurrent::run(&pool_, std::forward<Job>(job)); }

    // Blocks until every job queued so far has run. The pool's own wait would
    // also end its thread, which the next job then has to start again; a
    // marker queued behind the jobs keeps the thread.
    void waitForIdle() {
        if (pool_.activeThreadCount() == 0) {
            return;
        }
        auto marker = std::make_shared<std::promise<void>>();
        std::future<void> done = marker->get_future();
        pool_.start([marker] { marker->set_value(); });
        done.wait();
    }

private:
    QThreadPool pool_;
};

} // namespace torrivane
