/*
 * Runs ThermalEngine::sample from system signals to finished score, first with substitutes and
 * then with the Linux sources over fixture directories. A sample takes the system reading, merges
 * in sensor temperatures when the configuration allows them, scores the result and keeps that
 * score, so the next sample can derive a trend from it. Engines share no state between tests, but
 * within one engine the order of sample and reset calls decides the trend and the rising bonus.
 * One case drives a single engine from several threads to check that sensor reads are serialized.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ThermalSubstitutes.h"
#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/ThermalPressureNotifySource.h"
#include "platform/linux/ThermalZoneThermalStateSource.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"
#include "sensing/ThermalEngine.h"

namespace torrivane {
namespace {

using testing::FixedProcessThermalState;
using testing::RecordingSystemLog;
using testing::ScriptedNotifyStateSource;

// Hands out a fixed list, counting calls and noting when each began.
class FixedSensorProvider final : public TemperatureSensorProviding {
public:
    explicit FixedSensorProvider(std::vector<TemperatureReading> initial) : readings(std::move(initial)) {}
    std::vector<TemperatureReading> readTemperatures() override {
        ++calls;
        // Stamped on entry, so a test can compare it with the date of the system reading and tell
        // which was taken first.
        calledAt = currentDate();
        return readings;
    }
    // Public so that a test can swap the list between two samples of one engine. It is a plain
    // vector without a lock, so change it only while no sample is running.
    std::vector<TemperatureReading> readings;
    std::atomic<int> calls = 0;
    Date calledAt{};
};

// The operating system's side held fixed: a process state and a scripted
// pressure raw state.
struct SystemSignals {
    explicit SystemSignals(std::int64_t state, std::optional<std::uint64_t> pressure = std::nullopt)
        : process(state), notify(pressure ? std::optional<std::int32_t>(1) : std::nullopt), reader(notify, log) {
        notify.states = {pressure};
    }

    SystemThermalStateProvider provider() { return SystemThermalStateProvider(process, reader); }

    FixedProcessThermalState process;
    ScriptedNotifyStateSource notify;
    RecordingSystemLog log;
    // Must stay declared after notify and log: members are constructed in declaration order, and
    // this one is built from both.
    DarwinThermalPressureReader reader;
};

const ThermalEngineConfiguration sensorsOff{false, ThermalTemperatureThresholds::defaultValue};
const ThermalEngineConfiguration sensorsOn{true, ThermalTemperatureThresholds::defaultValue};

TEST(ThermalEngine, WithSensorsOffTheProviderIsNeverCalled) {
    SystemSignals system(0, 2);
    // The 120 degree sensor is bait. If it were read, the score would be 97 and the source mixed,
    // while heavy pressure alone gives 75.
    auto sensors = std::make_shared<FixedSensorProvider>(
        std::vector<TemperatureReading>{{"CPU die", "CPU die", 120, ThermalSensorKind::cpu}});
    ThermalEngine engine(sensors, system.provider());
    const ThermalScore score = engine.sample(sensorsOff);
    EXPECT_EQ(sensors->calls, 0);
    EXPECT_EQ(score.dataSource(), ThermalDataSource::official);
    EXPECT_EQ(score.score(), 75);
    EXPECT_EQ(score.level(), ThermalLevel::serious);
    EXPECT_EQ(score.trend(), ThermalTrend::stable);
    EXPECT_EQ(score.temperatureCelsius(), std::nullopt);
    // The engine keeps the very score it returned, which is what the next sample is compared with.
    EXPECT_EQ(engine.previousScore(), score);
}

TEST(ThermalEngine, WithSensorsOnTheReadingIsMergedAndMeasuredBeforeTheSensors) {
    SystemSignals system(0, 0);
    // The battery is the hotter of the two but does not count as a chip temperature, so 120 is
    // reported. On the curve that is 95 + 5 * 5 / 15 = 96.67, rounded to 97, which beats the 8 of
    // nominal pressure.
    auto sensors = std::make_shared<FixedSensorProvider>(std::vector<TemperatureReading>{
        {"GPU", "GPU", 120, ThermalSensorKind::gpu}, {"Battery", "Battery", 125, ThermalSensorKind::battery}});
    ThermalEngine engine(sensors, system.provider());
    const ThermalScore score = engine.sample(sensorsOn);
    EXPECT_EQ(sensors->calls, 1);
    EXPECT_EQ(score.dataSource(), ThermalDataSource::mixed);
    EXPECT_EQ(score.temperatureCelsius(), 120);
    EXPECT_EQ(score.score(), 97);
    // Merging keeps the date of the system reading, so a later date here would mean that the
    // sensors were read first.
    EXPECT_LE(score.measuredAt(), sensors->calledAt);
}

TEST(ThermalEngine, ServicesWithoutAProductLeaveTheReadingOfficial) {
    // The real provider over services that all lack a "Product" string.
    class Unnamed final : public TemperatureService {
    public:
        std::optional<TemperatureServiceEvent> copyEvent(std::int64_t) const override {
            // The event carries a believable temperature on purpose, so that the absent name is
            // the only reason to drop the service. As a cpu reading, 99 degrees would score 25 +
            // 35 * 14 / 23, about 46, instead of the 35 expected below.
            return TemperatureServiceEvent{{{temperatureLevelField, 99}}};
        }
        std::optional<std::string> copyStringProperty(std::string_view) const override { return std::nullopt; }
    };
    class Client final : public TemperatureServiceClient {
    public:
        void setMatching(const TemperatureServiceMatching&) override {}
        std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() override {
            std::vector<std::unique_ptr<TemperatureService>> services;
            services.push_back(std::make_unique<Unnamed>());
            services.push_back(std::make_unique<Unnamed>());
            return services;
        }
    };
    class Services final : public TemperatureEventSystem {
    public:
        std::unique_ptr<TemperatureServiceClient> createClient() const override { return std::make_unique<Client>(); }
    };
    const Services services;
    SystemSignals system(1);
    ThermalEngine engine(std::make_shared<ExperimentalSensorTemperatureProvider>(services), system.provider());
    const ThermalScore score = engine.sample(sensorsOn);
    // With every service dropped there is nothing to merge, and the source stays official although
    // sensors are switched on.
    EXPECT_EQ(score.dataSource(), ThermalDataSource::official);
    EXPECT_EQ(score.temperatureCelsius(), std::nullopt);
    EXPECT_EQ(score.pressureLevel(), ThermalPressureLevel::unavailable);
    EXPECT_EQ(score.systemState(), SystemThermalState::fair);
    EXPECT_EQ(score.score(), 35) << "the state stands in for the unavailable pressure";
}

TEST(ThermalEngine, TrendFollowsThePreviousScoreUntilReset) {
    SystemSignals system(0, 0);
    auto sensors = std::make_shared<FixedSensorProvider>(std::vector<TemperatureReading>{});
    ThermalEngine engine(sensors, system.provider());
    // There is no earlier score to compare with, so the first trend is stable. This sample stores
    // 8, from nominal pressure alone.
    EXPECT_EQ(engine.sample(sensorsOn).trend(), ThermalTrend::stable);

    // 111.5 degrees lies halfway between the 108 and 115 anchors: 60 + 35 / 2 = 77.5, rounded to
    // 78. Against the stored 8 that is a rise, which adds 3 and gives 81.
    sensors->readings = {{"CPU", "CPU", 111.5, ThermalSensorKind::cpu}};
    const ThermalScore rising = engine.sample(sensorsOn);
    EXPECT_EQ(rising.trend(), ThermalTrend::rising);
    EXPECT_EQ(rising.score(), 81) << "78 with the rising bonus";

    engine.reset();
    EXPECT_EQ(engine.previousScore(), std::nullopt);
    // The same 78 as before, but reset has removed the score to compare with, so there is neither
    // a rise nor a bonus.
    const ThermalScore afterReset = engine.sample(sensorsOn);
    EXPECT_EQ(afterReset.trend(), ThermalTrend::stable);
    EXPECT_EQ(afterReset.score(), 78);

    // Without the sensor the raw score drops from the stored 78 to the 8 of nominal pressure, far
    // past the 5 points that make a trend.
    sensors->readings = {};
    EXPECT_EQ(engine.sample(sensorsOn).trend(), ThermalTrend::cooling);
}

TEST(ThermalEngine, CallsFromSeveralThreadsNeverOverlap) {
    // Detects two threads inside readTemperatures at once. It sees overlap only there, so it shows
    // that sample holds off other samples during the sensor read, not how reset is ordered against
    // them.
    class SlowProvider final : public TemperatureSensorProviding {
    public:
        std::vector<TemperatureReading> readTemperatures() override {
            // The atomic increment returns each caller's own count, so a second entrant sees 2
            // even if the first leaves right afterwards. The flag is never cleared, so one overlap
            // in the 40 calls is enough to fail.
            if (++inside > 1) {
                overlapped = true;
            }
            // Holds the method open long enough for another thread to arrive. Without the pause,
            // unserialized calls could slip past each other and the test would pass by luck.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
            return {};
        }
        std::atomic<int> inside = 0;
        std::atomic<bool> overlapped = false;
    };
    SystemSignals system(0, 0);
    auto sensors = std::make_shared<SlowProvider>();
    ThermalEngine engine(sensors, system.provider());
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int call = 0; call < 10; ++call) {
                engine.sample(sensorsOn);
                // Mixed in so that the stored score is cleared while other threads are sampling
                // and replacing it.
                engine.reset();
            }
        });
    }
    // The threads use engine and sensors by reference, and destroying a joinable std::thread ends
    // the program, so all of them are joined before the result is read.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(sensors->overlapped);
}

// The whole path on each fixture machine: the Linux sources under the
// fixture root, the real pressure reader and sensor provider, one sample.
TEST(ThermalEngine, ScoresEachFixtureMachineAndState) {
    // One row: a fixture directory, the sensor switch and the expected score. celsius is empty
    // when no chip temperature took part, which can happen even with a mixed source.
    struct Case {
        std::string machine;
        std::string state;
        bool sensors;
        int score;
        ThermalLevel level;
        std::optional<double> celsius;
        ThermalDataSource source;
        SystemThermalState systemState;
        ThermalPressureLevel pressure;
    };
    using enum ThermalLevel;
    using Source = ThermalDataSource;
    using State = SystemThermalState;
    using Pressure = ThermalPressureLevel;
    // A row's score is the higher of the pressure score and the sensor curve. For amd-laptop
    // throttling, moderate pressure gives 35 although the state is serious, because the state
    // counts only when pressure is unavailable; with sensors on, 96 degrees gives 25 + 35 * 11 /
    // 23 = 41.7, so 42. For intel-laptop cool, 53 degrees gives 25 * 53 / 85 = 15.6, cut to 15,
    // above the nominal 8. At 93 degrees the curve gives only 37, so heavy pressure keeps the
    // score at 75.
    const Case cases[] = {
        {"intel-laptop", "cool", false, 8, normal, std::nullopt, Source::official, State::nominal, Pressure::nominal},
        {"intel-laptop", "cool", true, 15, normal, 53, Source::mixed, State::nominal, Pressure::nominal},
        {"intel-laptop", "throttling", false, 75, serious, std::nullopt, Source::official, State::serious,
         Pressure::heavy},
        {"intel-laptop", "throttling", true, 75, serious, 93, Source::mixed, State::serious, Pressure::heavy},
        {"intel-laptop", "critical", false, 95, critical, std::nullopt, Source::official, State::critical,
         Pressure::critical},
        {"intel-laptop", "critical", true, 95, critical, 104, Source::mixed, State::critical, Pressure::critical},
        {"amd-laptop", "cool", true, 14, normal, 48.625, Source::mixed, State::nominal, Pressure::nominal},
        {"amd-laptop", "throttling", false, 35, fair, std::nullopt, Source::official, State::serious,
         Pressure::moderate},
        {"amd-laptop", "throttling", true, 42, fair, 96, Source::mixed, State::serious, Pressure::moderate},
        {"amd-laptop", "critical", true, 95, critical, 105.125, Source::mixed, State::critical, Pressure::critical},
        {"apple-silicon-laptop", "cool", false, 0, normal, std::nullopt, Source::official, State::unavailable,
         Pressure::unavailable},
        // The SMC's battery and drive sensors never stand for the chip.
        {"apple-silicon-laptop", "cool", true, 0, normal, std::nullopt, Source::mixed, State::unavailable,
         Pressure::unavailable},
        {"virtual-machine", "cool", true, 0, normal, std::nullopt, Source::official, State::unavailable,
         Pressure::unavailable},
    };
    for (const auto& testCase : cases) {
        // Every failure in this pass then names its row, which the bare comparisons below would
        // not.
        SCOPED_TRACE(testCase.machine + "/" + testCase.state + (testCase.sensors ? " sensors on" : " sensors off"));
        const auto root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / testCase.machine / testCase.state;
        const ThermalZoneThermalStateSource state(root);
        ThermalPressureNotifySource notify(root);
        RecordingSystemLog log;
        DarwinThermalPressureReader reader(notify, log);
        const HwmonTemperatureEventSystem services(root);
        // A new engine for each row leaves no previous score, so the trend is stable and no rising
        // bonus disturbs the expected numbers.
        ThermalEngine engine(std::make_shared<ExperimentalSensorTemperatureProvider>(services),
                             SystemThermalStateProvider(state, reader));
        const ThermalScore score =
            engine.sample(ThermalEngineConfiguration{testCase.sensors, ThermalTemperatureThresholds::defaultValue});
        EXPECT_EQ(score.score(), testCase.score);
        EXPECT_EQ(score.level(), testCase.level);
        EXPECT_EQ(score.trend(), ThermalTrend::stable);
        EXPECT_EQ(score.temperatureCelsius(), testCase.celsius);
        EXPECT_EQ(score.dataSource(), testCase.source);
        EXPECT_EQ(score.systemState(), testCase.systemState);
        EXPECT_EQ(score.pressureLevel(), testCase.pressure);
    }
}

} // namespace
} // namespace torrivane
