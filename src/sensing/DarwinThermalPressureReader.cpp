/*
 * Turns the raw thermal pressure number behind a notify-style key into a level and logs changes of
 * that number. The constructor registers the key and keeps the token, reads pass that token to the
 * source, and the destructor cancels it. Source and log are held by reference, so both must
 * outlive the reader.
 */
#include "sensing/DarwinThermalPressureReader.h"

#include <string>

namespace torrivane {

ThermalPressureLevel thermalPressureLevel(std::uint64_t darwinRawState) {
    switch (darwinRawState) {
    case 0:
        return ThermalPressureLevel::nominal;
    case 1:
        return ThermalPressureLevel::moderate;
    case 2:
        return ThermalPressureLevel::heavy;
    case 3:
    case 4:
        // 4 is one step past 3 (on Linux a zone at its critical trip): critical too.
        return ThermalPressureLevel::critical;
    // An unknown number is still a level, not an absent read, so callers can tell it from a failed
    // read.
    default:
        return ThermalPressureLevel::unavailable;
    }
}

DarwinThermalPressureReader::DarwinThermalPressureReader(NotifyStateSource& source, SystemLog& log)
    : source_(source), log_(log) {
    std::lock_guard lock(lock_);
    if (const auto token = source_.registerCheck(thermalPressureNotificationKey)) {
        token_ = *token;
        isRegistered_ = true;
    }
}

DarwinThermalPressureReader::~DarwinThermalPressureReader() {
    bool wasRegistered = false;
    std::int32_t token = 0;
    {
        std::lock_guard lock(lock_);
        wasRegistered = isRegistered_;
        token = token_;
        isRegistered_ = false;
    }
    // Cancels from copies taken under the lock, so the source is not called while the lock is
    // held.
    if (wasRegistered) {
        source_.cancel(token);
    }
}

DarwinThermalPressureReader& DarwinThermalPressureReader::configureShared(NotifyStateSource& source, SystemLog& log) {
    // Allocated and never deleted, so the reader stays usable while other statics are destroyed at
    // exit.
    static auto* const reader = new DarwinThermalPressureReader(source, log);
    return *reader;
}

DarwinThermalPressureReader& DarwinThermalPressureReader::shared() {
    // If configureShared ran earlier, its reader comes back and the platform sources passed here
    // have no effect.
    static DarwinThermalPressureReader& reader = configureShared(systemNotifyStateSource(), processSystemLog());
    return reader;
}

std::optional<ThermalPressureLevel> DarwinThermalPressureReader::readPressureLevel() {
    std::lock_guard lock(lock_);
    if (!isRegistered_) {
        return std::nullopt;
    }
    const auto rawState = source_.getState(token_);
    if (!rawState) {
        return std::nullopt;
    }
    const auto level = thermalPressureLevel(*rawState);
    logRawState(*rawState, level);
    return level;
}

// Runs under the lock taken by readPressureLevel, which guards lastLoggedRawState_; the mutex is
// not recursive, so it must not be locked again here.
void DarwinThermalPressureReader::logRawState(std::uint64_t rawState, ThermalPressureLevel level) {
    // An empty optional equals no number, so the first read is logged even for state 0. Raw states
    // 0, 0, 2, 0 write three lines.
    if (lastLoggedRawState_ == rawState) {
        return;
    }
    lastLoggedRawState_ = rawState;
    const std::string raw = std::to_string(rawState);
    if (level == ThermalPressureLevel::unavailable) {
        log_.write(SystemLogLevel::error, applicationLogSubsystem, "thermal",
                   "Unknown Darwin thermal pressure raw state: " + raw);
    } else {
        log_.write(SystemLogLevel::info, applicationLogSubsystem, "thermal",
                   "Darwin thermal pressure raw state: " + raw + " -> " + std::string(toRawValue(level)));
    }
}

} // namespace torrivane
