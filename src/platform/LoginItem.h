#pragma once

#include <optional>

#include "platform/PlatformError.h"

namespace torrivane {

// Whether the program starts when the user logs in.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    // The system waits for the user to allow it.
    requiresApproval,
    // The program itself cannot be found, so it cannot be registered.
    notFound,
    // Anything the other cases do not describe (the registration cannot be read).
    unknown,
};

// The program's registration as a login item: what the launch-at-login
// preference expects of the platform. Main thread.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual LoginItemStatus status() const = 0;

    // Nothing when it worked; else why not.
    virtual std::optional<PlatformError> registerItem() = 0;
    virtual std::optional<PlatformError> unregisterItem() = 0;
};

} // namespace torrivane
