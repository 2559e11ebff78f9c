#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/NotifyStateSource.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// How far one passive cooling device is throttling: `current` of `maximum`
// steps, 0 <= current <= maximum, maximum > 0.
struct CoolingDeviceState {
    std::int64_t current = 0;
    std::int64_t maximum = 0;

    bool operator==(const CoolingDeviceState&) const = default;
};

// What the machine shows of throttling at one moment.
struct ThermalPressureSignals {
    std::vector<CoolingDeviceState> passiveCoolingDevices;
    // Intel's thermal_throttle event counters, by "cpu<N>/<name>_throttle_count".
    std::map<std::string, std::uint64_t> throttleCounts;
    bool hasCriticalTrip = false;
    bool criticalTripReached = false;

    // Whether the machine has anything that can report pressure at all.
    bool hasAnySource() const { return !passiveCoolingDevices.empty() || !throttleCounts.empty() || hasCriticalTrip; }

    bool operator==(const ThermalPressureSignals&) const = default;
};

// The thermal pressure raw state (0 to 4) from throttling, published under
// `thermalPressureNotificationKey`. Registration fails on a machine with no
// passive cooling device, no throttle counter and no critical trip. Each
// token keeps its own counter values, so "new throttle events" means new
// since that token's previous read (or its registration).
class ThermalPressureNotifySource final : public NotifyStateSource {
public:
    explicit ThermalPressureNotifySource(std::filesystem::path root = "/");

    std::optional<std::int32_t> registerCheck(std::string_view key) override;
    std::optional<std::uint64_t> getState(std::int32_t token) override;
    void cancel(std::int32_t token) override;

    ThermalPressureSignals readSignals() const;

    static bool isPassiveCoolingDeviceType(std::string_view type);

    // 0 to 4; see the definition for why each source maps as it does. The
    // parameter is not named "signals", which Qt defines as a keyword.
    static std::uint64_t rawState(const ThermalPressureSignals& observed, bool newThrottleEvents);

    // Whether any counter in `current` rose above its value in `previous`.
    // Counters seen for the first time or that went down (a CPU brought back
    // online starts again from 0) are no new events.
    static bool hasNewThrottleEvents(const std::map<std::string, std::uint64_t>& previous,
                                     const std::map<std::string, std::uint64_t>& current);

private:
    FileSystemRoot root_;
    std::mutex mutex_;
    std::int32_t nextToken_ = 1;
    std::map<std::int32_t, std::map<std::string, std::uint64_t>> countsByToken_;
};

} // namespace torrivane
