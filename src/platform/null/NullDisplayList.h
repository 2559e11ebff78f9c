#pragma once

#include "platform/DisplayList.h"

namespace torrivane {

// The display list cannot be had.
class NullDisplayList final : public DisplayList {
public:
    std::optional<std::vector<ActiveDisplay>> activeDisplays() const override { return std::nullopt; }
};

} // namespace torrivane
