#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torrivane {

// The key under which the platform publishes its thermal pressure raw state.
inline constexpr std::string_view thermalPressureNotificationKey = "com.apple.system.thermalpressurelevel";

// A notify-style state source: register for a key and get a token, read the
// 64-bit state behind the token, cancel the token. A call that fails gives
// no value; the caller decides whether to try again.
class NotifyStateSource {
public:
    virtual ~NotifyStateSource() = default;

    // A token for `key`; no value when the key cannot be registered.
    virtual std::optional<std::int32_t> registerCheck(std::string_view key) = 0;

    // The current state behind `token`; no value when it cannot be read.
    virtual std::optional<std::uint64_t> getState(std::int32_t token) = 0;

    virtual void cancel(std::int32_t token) = 0;
};

// The one installed at start-up (PlatformSources.h); the null platform's until then.
NotifyStateSource& systemNotifyStateSource();

} // namespace torrivane
