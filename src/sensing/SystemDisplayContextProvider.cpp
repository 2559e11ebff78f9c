/*
 * Turns the platform's list of active displays into counts. Just the built-in displays are counted
 * by their flag; the external count is what remains of the total.
 */
#include "sensing/SystemDisplayContextProvider.h"

#include <algorithm>
#include <limits>

namespace torrivane {

SystemDisplayContextProvider::SystemDisplayContextProvider(std::shared_ptr<const DisplayList> displayList)
    : displayList_(std::move(displayList)) {}

DisplayContextSnapshot SystemDisplayContextProvider::currentDisplayContext() {
    const auto displays = displayList_ ? displayList_->activeDisplays() : std::nullopt;
    if (!displays || displays->empty()) {
        return DisplayContextSnapshot::unavailable;
    }
    // No machine has billions of displays, but the count comes from outside.
    const auto capped = [](std::size_t count) {
        return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
    };
    const auto builtIn = static_cast<std::size_t>(std::count_if(
        displays->begin(), displays->end(), [](const ActiveDisplay& display) { return display.isBuiltIn; }));
    const int active = capped(displays->size());
    const int builtInCount = capped(builtIn);
    // Three displays with one built in give 3, 1 and 2. Both operands are already capped, so the
    // subtraction stays within int.
    return DisplayContextSnapshot(true, active, builtInCount, std::max(active - builtInCount, 0));
}

} // namespace torrivane
