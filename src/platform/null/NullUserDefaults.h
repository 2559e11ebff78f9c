#pragma once

#include "platform/UserDefaults.h"

namespace torrivane {

// No preferences store: every key is absent, writes and registrations are dropped.
class NullUserDefaults final : public UserDefaults {
public:
    std::optional<UserDefaultsValue> object(std::string_view) const override { return std::nullopt; }
    void apply(const std::vector<UserDefaultsChange>&) override {}
    void registerDefaults(const std::map<std::string, UserDefaultsValue, std::less<>>&) override {}
};

} // namespace torrivane
