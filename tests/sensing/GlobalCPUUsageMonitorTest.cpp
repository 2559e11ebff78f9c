#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "sensing/DarwinSystemCPUTimeProvider.h"
#include "sensing/GlobalCPUUsageMonitor.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Hands out queued readings, one per call; nothing stands for a failed read.
class QueuedCPUTimes final : public SystemCPUTimeProviding {
public:
    struct Ticks {
        std::uint64_t user, system, idle, nice;
    };
    void push(std::optional<Ticks> ticks) { queue_.push_back(ticks); }

    std::optional<SystemCPUTimeSnapshot> snapshot(Date measuredAt) const override {
        if (queue_.empty()) {
            return std::nullopt;
        }
        const auto ticks = queue_.front();
        queue_.pop_front();
        if (!ticks) {
            return std::nullopt;
        }
        return SystemCPUTimeSnapshot{ticks->user, ticks->system, ticks->idle, ticks->nice, measuredAt};
    }

private:
    mutable std::deque<std::optional<Ticks>> queue_;
};

// The shares a monitor gives for the readings, one call per reading.
std::vector<std::optional<double>> shares(const std::vector<std::optional<QueuedCPUTimes::Ticks>>& readings) {
    auto provider = std::make_shared<QueuedCPUTimes>();
    for (const auto& reading : readings) {
        provider->push(reading);
    }
    GlobalCPUUsageMonitor monitor(provider);
    std::vector<std::optional<double>> result;
    for (std::size_t index = 0; index < readings.size(); ++index) {
        result.push_back(monitor.sample(dateFromSecondsSince1970(1000.0 + static_cast<double>(index))));
    }
    return result;
}

using Shares = std::vector<std::optional<double>>;
constexpr auto none = std::nullopt;
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

TEST(GlobalCPUUsageMonitor, MeasuresTheBusyShareBetweenTwoReadings) {
    // dTotal 200, dIdle 80.
    EXPECT_EQ(shares({QueuedCPUTimes::Ticks{100, 50, 800, 50}, QueuedCPUTimes::Ticks{160, 80, 880, 80}}),
              (Shares{none, 60.0}));
    // dTotal 100 with no idle ticks: 100, never more.
    EXPECT_EQ(shares({QueuedCPUTimes::Ticks{0, 0, 0, 0}, QueuedCPUTimes::Ticks{70, 30, 0, 0}}), (Shares{none, 100.0}));
    // All idle.
    EXPECT_EQ(shares({QueuedCPUTimes::Ticks{5, 5, 5, 5}, QueuedCPUTimes::Ticks{5, 5, 105, 5}}), (Shares{none, 0.0}));
}

TEST(GlobalCPUUsageMonitor, GivesNoValueForUnusablePairsAndStartsOverFromTheNewReading) {
    const QueuedCPUTimes::Ticks first{100, 50, 800, 50};
    // Identical readings.
    EXPECT_EQ(shares({first, first}), (Shares{none, none}));
    // Idle went back; the next call measures from that reading.
    EXPECT_EQ(shares({first, QueuedCPUTimes::Ticks{300, 50, 700, 50}, QueuedCPUTimes::Ticks{360, 80, 780, 80}}),
              (Shares{none, none, 60.0}));
    // The total went back (counters wrapped).
    EXPECT_EQ(shares({first, QueuedCPUTimes::Ticks{1, 1, 900, 1}, QueuedCPUTimes::Ticks{61, 31, 980, 31}}),
              (Shares{none, none, 60.0}));
    // A failed read: no value for it and for the call after it.
    EXPECT_EQ(shares({first, std::nullopt, QueuedCPUTimes::Ticks{160, 80, 880, 80},
                      QueuedCPUTimes::Ticks{220, 110, 960, 110}}),
              (Shares{none, none, none, 60.0}));
    // Idle grew more than the total (busy counters went back): no value, not
    // a false 100 % or a negative share.
    EXPECT_EQ(shares({first, QueuedCPUTimes::Ticks{50, 20, 1000, 50}, QueuedCPUTimes::Ticks{110, 50, 1080, 80}}),
              (Shares{none, none, 60.0}));
    // Sums that do not fit in 64 bits.
    EXPECT_EQ(shares({first, QueuedCPUTimes::Ticks{largest, 1, 900, 50}, QueuedCPUTimes::Ticks{160, 80, 880, 80}}),
              (Shares{none, none, none}));
}

TEST(GlobalCPUUsageMonitor, ForgetsItsReadingOnReset) {
    auto provider = std::make_shared<QueuedCPUTimes>();
    provider->push(QueuedCPUTimes::Ticks{100, 50, 800, 50});
    provider->push(QueuedCPUTimes::Ticks{160, 80, 880, 80});
    provider->push(QueuedCPUTimes::Ticks{220, 110, 960, 110});
    GlobalCPUUsageMonitor monitor(provider);
    EXPECT_EQ(monitor.sample(dateFromSecondsSince1970(1)), none);
    monitor.reset();
    EXPECT_EQ(monitor.sample(dateFromSecondsSince1970(2)), none);
    EXPECT_EQ(monitor.sample(dateFromSecondsSince1970(3)), 60.0);
}

TEST(SystemCPUTimeSnapshot, SumsItsTicksOnlyWhenTheyFit) {
    const SystemCPUTimeSnapshot snapshot{10, 20, 30, 40, Date{}};
    EXPECT_EQ(snapshot.busyTicks(), 70u);
    EXPECT_EQ(snapshot.totalTicks(), 100u);
    EXPECT_EQ((SystemCPUTimeSnapshot{largest, 1, 0, 0, Date{}}.busyTicks()), std::nullopt);
    EXPECT_EQ((SystemCPUTimeSnapshot{largest, 0, 1, 0, Date{}}.totalTicks()), std::nullopt);
}

TEST(DarwinSystemCPUTimeProvider, FollowsTheFirstCPULineOfProcStat) {
    testing::TemporaryDirectory tree;
    std::filesystem::create_directory(tree.path() / "proc");
    const auto statistics = std::make_shared<ProcStatHostCPUStatistics>(tree.path());
    const DarwinSystemCPUTimeProvider provider(statistics);
    const auto at = dateFromSecondsSince1970(1'700'000'000.5);
    EXPECT_EQ(provider.snapshot(at), std::nullopt) << "no /proc/stat";

    tree.write("proc/stat", "cpu  100 50 30 700 100 10 10 0 0 0\ncpu0 1 2 3 4 5 6 7 0 0 0\n");
    // A folder descriptor kept open sees files written after construction.
    EXPECT_EQ(provider.snapshot(at), (SystemCPUTimeSnapshot{100, 50, 800, 50, at}));

    auto monitor = GlobalCPUUsageMonitor(std::make_shared<DarwinSystemCPUTimeProvider>(statistics));
    EXPECT_EQ(monitor.sample(at), none);
    tree.write("proc/stat", "cpu  160 80 60 770 110 10 10 0 0 0\n");
    EXPECT_EQ(monitor.sample(at), 60.0);
}

} // namespace
} // namespace torrivane
