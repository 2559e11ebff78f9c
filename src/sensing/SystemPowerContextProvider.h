#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/LowPowerMode.h"
#include "platform/PowerSourceRegistry.h"
#include "sensing/ContextProviding.h"

namespace torrivane {

// The providing power source's type ("AC Power", "Battery Power", "UPS Power",
// "Off Line"); any other text is `unknown`.
PowerSourceKind powerSourceKind(std::string_view providingPowerSourceType);

// The power source, the battery and Low Power Mode. Keeps no state of its own:
// callable from any thread.
class SystemPowerContextProvider final : public PowerContextProviding {
public:
    SystemPowerContextProvider(std::shared_ptr<const PowerSourceRegistry> registry,
                               std::shared_ptr<const LowPowerMode> lowPowerMode);

    PowerContextSnapshot currentPowerContext() override;

    // Registry property readers. An integer is an integer or a number read as
    // one; a boolean is a boolean or a number read as one; any other value, or
    // none, is absent.
    static std::optional<std::int64_t> integerProperty(const PowerSourceRegistryEntry& entry, std::string_view key);
    static std::optional<bool> booleanProperty(const PowerSourceRegistryEntry& entry, std::string_view key);

    // current / maximum * 100 rounded halves away from zero, in exact integer
    // arithmetic (29 of 200 is 15, which doubles get wrong), limited to
    // 0...100. Absent when the maximum is below 1.
    static std::optional<int> batteryLevelPercent(std::int64_t current, std::int64_t maximum);

private:
    std::shared_ptr<const PowerSourceRegistry> registry_;
    std::shared_ptr<const LowPowerMode> lowPowerMode_;
};

} // namespace torrivane
