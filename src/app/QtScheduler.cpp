/*
 * Runs each delayed action through its own single-shot QTimer, kept in a map under a rising id.
 * Firing and cancelling both remove the entry, so a late cancel finds nothing to do.
 */
#include "app/QtScheduler.h"

#include <algorithm>

#include <QTimer>

namespace torrivane {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

QtScheduler::~QtScheduler() {
    // Deleting a timer also stops it, so actions still pending are dropped without running.
    for (auto& [id, timer] : timers) {
        delete timer;
    }
}

Date QtScheduler::now() const {
    return currentDate();
}

Scheduler::TimerID QtScheduler::schedule(Duration delay, std::function<void()> action) {
    const TimerID id = nextID++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer takes milliseconds; round up so a sleep never ends early.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    connect(timer, &QTimer::timeout, this, [this, id, action = std::move(action)] {
        // The entry is removed before the action runs, so the action may schedule or cancel
        // freely, even its own id. The timer's connection owns this lambda, so the timer is
        // deleted later rather than while the lambda runs.
        if (auto found = timers.find(id); found != timers.end()) {
            found->second->deleteLater();
            timers.erase(found);
        }
        action();
    });
    timers.emplace(id, timer);
    timer->start(milliseconds);
    return id;
}

void QtScheduler::cancel(TimerID timer) {
    if (auto found = timers.find(timer); found != timers.end()) {
        found->second->stop();
        found->second->deleteLater();
        timers.erase(found);
    }
}

QtScheduler& QtScheduler::shared() {
    static QtScheduler* scheduler = new QtScheduler; // lives as long as the process
    return *scheduler;
}

} // namespace torrivane
