/*
 * Builds the process data that the settings tests feed to views and geometry functions.
 * OffenderSpec starts from a complete, ordinary consumer and lets a test override single fields;
 * the free functions make histories, child processes and a ready snapshot to go with it.
 * Everything is computed from the arguments and fixed times, so equal calls give equal data.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sensing/ProcessOffenderModel.h"

namespace torrivane::testing {

// The duration is held as a double, so fractions such as 2.4 s survive for the rounding tests.
inline Date at(double secondsSince1970) {
    return Date{std::chrono::duration<double>(secondsSince1970)};
}

// A consumer for a test, with only what the test cares about named:
// `OffenderSpec().id("a").cpu(30).make()`.
class OffenderSpec {
public:
    OffenderSpec& id(std::string value) { return set(id_, std::move(value)); }
    OffenderSpec& name(std::string value) { return set(name_, std::move(value)); }
    OffenderSpec& cpu(double value) { return set(cpu_, value); }
    OffenderSpec& processCount(int value) { return set(processCount_, value); }
    OffenderSpec& category(ProcessOffenderCategory value) { return set(category_, value); }
    OffenderSpec& canTerminate(bool value) { return set(canTerminate_, value); }
    OffenderSpec& bundlePath(std::optional<std::string> value) { return set(bundlePath_, std::move(value)); }
    OffenderSpec& children(std::vector<ProcessOffenderChild> value) { return set(children_, std::move(value)); }
    OffenderSpec& history(std::vector<ProcessOffenderHistoryPoint> value) { return set(history_, std::move(value)); }

    // Copies the fields and leaves the spec unchanged, so one spec can make several consumers,
    // with a setter called in between.
    ProcessOffender make() const {
        return ProcessOffender(id_, name_, std::nullopt, bundlePath_, std::nullopt, processCount_, cpu_, category_,
                               canTerminate_, children_, history_, std::nullopt);
    }

private:
    // Returns the spec itself so that calls can be chained. On a temporary, finish the chain with
    // make() in the same statement, since the reference is no longer valid after it.
    template <typename Field, typename Value> OffenderSpec& set(Field& field, Value&& value) {
        field = std::forward<Value>(value);
        return *this;
    }

    std::string id_ = "bundle:org.example.notes";
    std::string name_ = "Notes";
    double cpu_ = 12.5;
    int processCount_ = 1;
    ProcessOffenderCategory category_ = ProcessOffenderCategory::userApplication;
    bool canTerminate_ = true;
    std::optional<std::string> bundlePath_;
    std::vector<ProcessOffenderChild> children_;
    std::vector<ProcessOffenderHistoryPoint> history_;
};

// `count` shares one second apart, rising and falling like a busy app.
inline std::vector<ProcessOffenderHistoryPoint> historyPoints(std::size_t count, double start = 1'800'000'000) {
    std::vector<ProcessOffenderHistoryPoint> points;
    for (std::size_t index = 0; index < count; ++index) {
        // 37 and 23 share no factor, so the wave takes each value from 0 to 22 once in 23 steps.
        // Shares thus run from 8 to 63, and 20 more after the midpoint: index 1 gives 14 and so
        // 43.
        const double wave = double((index * 37) % 23);
        points.emplace_back(at(start + double(index)), 8 + wave * 2.5 + (index > count / 2 ? 20 : 0));
    }
    return points;
}

inline std::vector<ProcessOffenderChild> children(std::size_t count) {
    std::vector<ProcessOffenderChild> result;
    for (std::size_t index = 0; index < count; ++index) {
        // Shares fall with the index, 12, 6, 4, 3, so the list is already sorted by load. Process
        // numbers count up from 1000 and stay distinct.
        result.emplace_back(int(1000 + index), 1, index == 0 ? "Notes" : "Notes Helper (" + std::to_string(index) + ")",
                            12.0 / double(index + 1), index % 4 == 3, std::nullopt);
    }
    return result;
}

inline ProcessOffenderSnapshot readySnapshot(std::vector<ProcessOffender> offenders, bool indexing = false) {
    ProcessOffenderSnapshot snapshot;
    snapshot.state = ProcessOffenderSnapshotState::ready;
    snapshot.offenders = std::move(offenders);
    snapshot.isIndexingOrSetupLikely = indexing;
    // 100 s after the default start of historyPoints, so a default history of up to 101 points
    // doesn't run past the measurement.
    snapshot.measuredAt = at(1'800'000'100);
    return snapshot;
}

} // namespace torrivane::testing
