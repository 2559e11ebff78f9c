#pragma once

#include "platform/TemperatureServices.h"

namespace torrivane {

// No client can be made, so there is no temperature service to list.
class NullTemperatureEventSystem final : public TemperatureEventSystem {
public:
    std::unique_ptr<TemperatureServiceClient> createClient() const override { return nullptr; }
};

} // namespace torrivane
