#pragma once

#include "platform/PowerSourceRegistry.h"

namespace torrivane {

// Nothing tells which source provides power, and there are no entries.
class NullPowerSourceRegistry final : public PowerSourceRegistry {
public:
    std::optional<std::string> providingPowerSourceType() const override { return std::nullopt; }
    std::vector<PowerSourceRegistryEntry> powerSourceEntries() const override { return {}; }
};

} // namespace torrivane
