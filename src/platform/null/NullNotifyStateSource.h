#pragma once

#include "platform/NotifyStateSource.h"

namespace torrivane {

// No key can be registered, so every read is absent.
class NullNotifyStateSource final : public NotifyStateSource {
public:
    std::optional<std::int32_t> registerCheck(std::string_view) override { return std::nullopt; }
    std::optional<std::uint64_t> getState(std::int32_t) override { return std::nullopt; }
    void cancel(std::int32_t) override {}
};

} // namespace torrivane
