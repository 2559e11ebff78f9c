/*
 * Stands in for two platform thermal sources, so that a test decides what a reader sees. The
 * notify substitute hands out one fixed token, plays back a queue of states and records each key
 * and token passed to it. The process substitute returns a plain field, which a test can change
 * between two reads.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/NotifyStateSource.h"
#include "platform/ProcessThermalStateSource.h"
#include "platform/SystemLog.h"
#include "platform/TemperatureServices.h"
#include "sensing/TemperatureSensorProviding.h"
#include "support/RecordingSystemLog.h"

namespace torrivane::testing {

// A notify-style source whose registration and states the test scripts. An
// absent state in the script is a failed read; past the script the last
// state repeats.
class ScriptedNotifyStateSource final : public NotifyStateSource {
public:
    explicit ScriptedNotifyStateSource(std::optional<std::int32_t> token = 7) : token_(token) {}

    std::optional<std::int32_t> registerCheck(std::string_view key) override {
        std::lock_guard lock(mutex_);
        registeredKeys.emplace_back(key);
        return token_;
    }

    std::optional<std::uint64_t> getState(std::int32_t token) override {
        std::lock_guard lock(mutex_);
        readTokens.push_back(token);
        // With no script at all, a read fails just as a scripted absent state does.
        if (states.empty()) {
            return std::nullopt;
        }
        // Copied before the pop, which would destroy the front element.
        const auto state = states.front();
        if (states.size() > 1) {
            states.pop_front();
        }
        return state;
    }

    void cancel(std::int32_t token) override {
        std::lock_guard lock(mutex_);
        cancelledTokens.push_back(token);
    }

    // The mutex is held inside the calls alone, so fill the script before readers start and look
    // at the records after they finish.
    std::deque<std::optional<std::uint64_t>> states;
    std::vector<std::string> registeredKeys;
    std::vector<std::int32_t> readTokens;
    std::vector<std::int32_t> cancelledTokens;

private:
    std::mutex mutex_;
    std::optional<std::int32_t> token_;
};

class FixedProcessThermalState final : public ProcessThermalStateSource {
public:
    explicit FixedProcessThermalState(std::int64_t value) : state(value) {}
    std::int64_t thermalState() const override { return state; }
    std::int64_t state;
};

} // namespace torrivane::testing
