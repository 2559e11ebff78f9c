#pragma once

#include <map>

#include <QObject>

#include "app/Scheduler.h"

class QTimer;

namespace torrivane {

// The wall clock and single-shot timers of the main thread's event loop.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    Date now() const override;
    TimerID schedule(Duration delay, std::function<void()> action) override;
    void cancel(TimerID timer) override;

    // The process-wide instance the program's components share.
    static QtScheduler& shared();

private:
    TimerID nextID = 1;
    std::map<TimerID, QTimer*> timers;
};

} // namespace torrivane
