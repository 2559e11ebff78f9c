#pragma once

#include <memory>

#include "platform/DisplayList.h"
#include "sensing/ContextProviding.h"

namespace torrivane {

// The active displays of the machine, counted as built in or external.
// Keeps no state of its own: callable from any thread.
class SystemDisplayContextProvider final : public DisplayContextProviding {
public:
    explicit SystemDisplayContextProvider(std::shared_ptr<const DisplayList> displayList);

    // An unreadable or empty display list gives `DisplayContextSnapshot::unavailable`.
    DisplayContextSnapshot currentDisplayContext() override;

private:
    std::shared_ptr<const DisplayList> displayList_;
};

} // namespace torrivane
