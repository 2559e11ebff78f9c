#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/NotifyStateSource.h"
#include "platform/SystemLog.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// The level for a Darwin thermal pressure raw state: 0 nominal, 1 moderate,
// 2 heavy, 3 and 4 critical, 5 and above unavailable.
ThermalPressureLevel thermalPressureLevel(std::uint64_t darwinRawState);

// Reads the thermal pressure level through a notify-style source. It
// registers once, at construction, and never retries: a failed registration
// leaves every read absent for the reader's life. Each read that gives a raw
// state different from the one logged last writes one line to the system log.
// Callable from any thread; one lock covers registration, each read with its
// log line, and the release's field update.
class DarwinThermalPressureReader {
public:
    DarwinThermalPressureReader(NotifyStateSource& source, SystemLog& log);
    ~DarwinThermalPressureReader();

    DarwinThermalPressureReader(const DarwinThermalPressureReader&) = delete;
    DarwinThermalPressureReader& operator=(const DarwinThermalPressureReader&) = delete;

    // The process-wide reader, never released. The program's entry hands it
    // its source and log once at start-up; the first call makes it, and any
    // later call gives the reader already made. `shared()` on its own makes
    // it over the installed platform sources (PlatformSources.h).
    static DarwinThermalPressureReader& configureShared(NotifyStateSource& source, SystemLog& log);
    static DarwinThermalPressureReader& shared();

    std::optional<ThermalPressureLevel> readPressureLevel();

private:
    void logRawState(std::uint64_t rawState, ThermalPressureLevel level);

    NotifyStateSource& source_;
    SystemLog& log_;

    std::mutex lock_;
    std::int32_t token_ = 0;
    bool isRegistered_ = false;
    std::optional<std::uint64_t> lastLoggedRawState_;
};

} // namespace torrivane
