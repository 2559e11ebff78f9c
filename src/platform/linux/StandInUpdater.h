#pragma once

#include <atomic>

#include "platform/Updater.h"

namespace torrivane {

// No update framework ships with the program: this updater only records that
// it was started and asked to check, so the rest of the system can be whole.
class StandInUpdater final : public Updater {
public:
    void start() override;
    void checkForUpdates() override;

    int startCount() const { return startCount_.load(); }
    int checkCount() const { return checkCount_.load(); }

private:
    std::atomic<int> startCount_{0};
    std::atomic<int> checkCount_{0};
};

} // namespace torrivane
