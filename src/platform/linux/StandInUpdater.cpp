/*
 * Counts calls to start and checkForUpdates and does nothing else.
 */
#include "platform/linux/StandInUpdater.h"

namespace torrivane {

void StandInUpdater::start() {
    ++startCount_;
}

void StandInUpdater::checkForUpdates() {
    ++checkCount_;
}

} // namespace torrivane
