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
#include "platform/linux/ThermalZones.h"

namespace torrivane {

// How far one passive cooling device is throttling: `current` of `maximum`
// steps, 0 <= current <= maximum, maximum > 0.
struct CoolingDeviceState {
    std::int64_t current = 0;
    std::int64_t maximum = 0;

    bool operator==(const CoolingDeviceState&) const = default;
};

// One cpufreq policy whose driver reads back the clock the hardware really
// runs at: its CPUs and that clock against the highest one, in kHz.
struct HardwareClockPolicy {
    std::vector<std::int64_t> cpus;
    std::int64_t currentKHz = 0;
    std::int64_t maximumKHz = 0;

    bool operator==(const HardwareClockPolicy&) const = default;
};

// One CPU's cumulative ticks from /proc/stat: busy (user, nice, system, irq,
// softirq) and all of them (busy, idle and iowait).
struct CPUTicks {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;

    bool operator==(const CPUTicks&) const = default;
};

// What the machine shows of throttling at one moment.
struct ThermalPressureSignals {
    std::vector<CoolingDeviceState> passiveCoolingDevices;
    // Intel's thermal_throttle event counters, by "cpu<N>/<name>_throttle_count".
    std::map<std::string, std::uint64_t> throttleCounts;
    bool hasCriticalTrip = false;
    bool criticalTripReached = false;
    // Policies whose clock is read back from the hardware, and the ticks of
    // each CPU; both are used only where no cooling device or counter exists.
    std::vector<HardwareClockPolicy> hardwareClockPolicies;
    std::map<std::int64_t, CPUTicks> cpuTicks;
    // The Raspberry Pi firmware's throttling flags (get_throttled).
    std::optional<std::uint64_t> firmwareThrottleFlags;

    // The clock tells of throttling only where nothing else does.
    bool usesClock() const {
        return passiveCoolingDevices.empty() && throttleCounts.empty() && !hardwareClockPolicies.empty();
    }

    // Whether the machine has anything that can report pressure at all.
    bool hasAnySource() const {
        return !passiveCoolingDevices.empty() || !throttleCounts.empty() || hasCriticalTrip ||
               !hardwareClockPolicies.empty() || firmwareThrottleFlags.has_value();
    }

    bool operator==(const ThermalPressureSignals&) const = default;
};

// The thermal pressure raw state (0 to 4) from throttling, published under
// `thermalPressureNotificationKey`. Registration fails on a machine with no
// passive cooling device, no throttle counter, no critical trip, no clock
// read back from the hardware and no firmware throttling flags. Each token
// keeps its own counter values and CPU ticks, so "new throttle events" and
// "busy" mean since that token's previous read (or its registration).
// What cannot change while a device exists (a cooling device's type, the
// throttle counters a CPU has) is read once and read again when the folders'
// listings change; the values are read every time.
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
    // `clockState` is `clockThrottleState` of the reads before and now.
    static std::uint64_t rawState(const ThermalPressureSignals& observed, bool newThrottleEvents,
                                  std::uint64_t clockState = 0);

    // 0 to 3 from how far below its highest clock a policy runs while one
    // of its CPUs was busy between the two tick reads; no value when no CPU
    // of any policy ran long enough between them to tell.
    static std::optional<std::uint64_t> clockThrottleState(const std::vector<HardwareClockPolicy>& policies,
                                                           const std::map<std::int64_t, CPUTicks>& previous,
                                                           const std::map<std::int64_t, CPUTicks>& current);

    // 0 to 2 from the Raspberry Pi firmware's flags.
    static std::uint64_t firmwareThrottleState(std::uint64_t flags);

    // The per-CPU lines ("cpu0 ...") of /proc/stat.
    static std::map<std::int64_t, CPUTicks> parseCPUTicks(std::string_view procStat);

    // Whether any counter in `current` rose above its value in `previous`.
    // Counters seen for the first time or that went down (a CPU brought back
    // online starts again from 0) are no new events.
    static bool hasNewThrottleEvents(const std::map<std::string, std::uint64_t>& previous,
                                     const std::map<std::string, std::uint64_t>& current);

private:
    // What a token remembers of its previous read.
    struct TokenState {
        std::map<std::string, std::uint64_t> throttleCounts;
        std::map<std::int64_t, CPUTicks> cpuTicks;
        std::uint64_t clockState = 0;
    };

    // The files read every time, as found in the folders' listings.
    struct CoolingDeviceFiles {
        std::filesystem::path maximum;
        std::filesystem::path current;
    };
    struct ThrottleCounterFile {
        std::string key; // "cpu0/core_throttle_count"
        std::filesystem::path path;
    };
    void readCoolingDevices(const std::vector<FolderEntry>& thermalFolder, ThermalPressureSignals& observed) const;
    void readThrottleCounts(ThermalPressureSignals& observed) const;
    std::vector<ThrottleCounterFile> throttleCounterFiles(const std::string& cpu) const;

    FileSystemRoot root_;
    mutable std::mutex layoutMutex_;
    mutable ThermalZoneReader zones_;
    mutable std::optional<std::vector<FolderEntry>> coolingEntries_;
    mutable std::vector<CoolingDeviceFiles> passiveCoolingDevices_;
    mutable std::optional<std::vector<FolderEntry>> cpuEntries_;
    mutable std::vector<ThrottleCounterFile> throttleCounters_;
    // CPUs that had no counters while others had (offline then): listed again on every read.
    mutable std::vector<std::string> cpusWithoutCounters_;
    std::mutex mutex_;
    std::int32_t nextToken_ = 1;
    std::map<std::int32_t, TokenState> tokens_;
};

} // namespace torrivane
