#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torrivane {

// One display that is on and showing the desktop.
struct ActiveDisplay {
    std::string name;
    // Part of the machine itself (a laptop panel), not a monitor plugged in.
    bool isBuiltIn = false;

    bool operator==(const ActiveDisplay&) const = default;
};

// The list of active displays, as the display context reads it.
class DisplayList {
public:
    virtual ~DisplayList() = default;

    // The active displays; absent when the list cannot be read at all.
    virtual std::optional<std::vector<ActiveDisplay>> activeDisplays() const = 0;
};

} // namespace torrivane
