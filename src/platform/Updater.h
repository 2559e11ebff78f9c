#pragma once

namespace torrivane {

// The software-update framework's standard updater: it is started once at
// launch (then runs its own scheduled checks) and asked for a user-initiated
// check, which it carries out with its own dialogs.
class Updater {
public:
    virtual ~Updater() = default;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace torrivane
