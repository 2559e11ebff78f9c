#include <limits>

#include <gtest/gtest.h>

#include "platform/linux/HwmonTemperatureServices.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"

namespace torrivane {
namespace {

struct ServiceSetup {
    std::optional<std::string> product;
    std::optional<double> celsius; // absent: the service has no event
};

struct FakeCalls {
    int clientsMade = 0;
    int clientsAlive = 0;
    std::vector<TemperatureServiceMatching> matchings;
    std::vector<std::int64_t> eventTypes;
};

class FakeService final : public TemperatureService {
public:
    FakeService(ServiceSetup setup, FakeCalls& calls) : setup_(std::move(setup)), calls_(calls) {}
    std::optional<TemperatureServiceEvent> copyEvent(std::int64_t eventType) const override {
        calls_.eventTypes.push_back(eventType);
        if (!setup_.celsius) {
            return std::nullopt;
        }
        return TemperatureServiceEvent{{{temperatureLevelField, *setup_.celsius}}};
    }
    std::optional<std::string> copyStringProperty(std::string_view key) const override {
        return key == "Product" ? setup_.product : std::nullopt;
    }

private:
    ServiceSetup setup_;
    FakeCalls& calls_;
};

class FakeClient final : public TemperatureServiceClient {
public:
    FakeClient(std::optional<std::vector<ServiceSetup>> setups, FakeCalls& calls)
        : setups_(std::move(setups)), calls_(calls) {
        ++calls_.clientsMade;
        ++calls_.clientsAlive;
    }
    ~FakeClient() override { --calls_.clientsAlive; }
    void setMatching(const TemperatureServiceMatching& matching) override { calls_.matchings.push_back(matching); }
    std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() override {
        if (!setups_) {
            return std::nullopt;
        }
        std::vector<std::unique_ptr<TemperatureService>> services;
        for (const auto& setup : *setups_) {
            services.push_back(std::make_unique<FakeService>(setup, calls_));
        }
        services.push_back(nullptr);
        return services;
    }

private:
    std::optional<std::vector<ServiceSetup>> setups_;
    FakeCalls& calls_;
};

class FakeEventSystem final : public TemperatureEventSystem {
public:
    std::unique_ptr<TemperatureServiceClient> createClient() const override {
        if (!canMakeClient) {
            return nullptr;
        }
        return std::make_unique<FakeClient>(setups, calls);
    }
    bool canMakeClient = true;
    std::optional<std::vector<ServiceSetup>> setups = std::vector<ServiceSetup>{};
    mutable FakeCalls calls;
};

TEST(ExperimentalSensorTemperatureProvider, KeepsNamedPlausibleServicesInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FakeEventSystem system;
    system.setups = std::vector<ServiceSetup>{
        {"PMU tdie1", 48.5},   {std::nullopt, 50},        {"", 51},           {"GPU cluster", std::nullopt},
        {"NAND CH0 temp", 39}, {"gas gauge battery", 31}, {"hot", 130.01},    {"cold", -40.01},
        {"nan", nan},          {"edge low", -40},         {"edge high", 130},
    };
    ExperimentalSensorTemperatureProvider provider(system);
    const auto readings = provider.readTemperatures();
    EXPECT_EQ(readings, (std::vector<TemperatureReading>{
                            {"PMU tdie1", "PMU tdie1", 48.5, ThermalSensorKind::cpu},
                            {"NAND CH0 temp", "NAND CH0 temp", 39, ThermalSensorKind::storage},
                            {"gas gauge battery", "gas gauge battery", 31, ThermalSensorKind::battery},
                            {"edge low", "edge low", -40, ThermalSensorKind::other},
                            {"edge high", "edge high", 130, ThermalSensorKind::other},
                        }));
    EXPECT_EQ(system.calls.matchings, (std::vector<TemperatureServiceMatching>{{0xff00, 5}}));
    for (const auto eventType : system.calls.eventTypes) {
        EXPECT_EQ(eventType, 15);
    }
}

TEST(ExperimentalSensorTemperatureProvider, EachReadMakesAndReleasesItsOwnClient) {
    FakeEventSystem system;
    system.setups = std::vector<ServiceSetup>{{"CPU die", 60}};
    ExperimentalSensorTemperatureProvider provider(system);
    EXPECT_EQ(provider.readTemperatures().size(), 1u);
    EXPECT_EQ(provider.readTemperatures().size(), 1u);
    EXPECT_EQ(system.calls.clientsMade, 2);
    EXPECT_EQ(system.calls.clientsAlive, 0);
}

TEST(ExperimentalSensorTemperatureProvider, NoClientOrNoServiceListGivesNothing) {
    FakeEventSystem noClient;
    noClient.canMakeClient = false;
    EXPECT_TRUE(ExperimentalSensorTemperatureProvider(noClient).readTemperatures().empty());

    FakeEventSystem noList;
    noList.setups = std::nullopt;
    EXPECT_TRUE(ExperimentalSensorTemperatureProvider(noList).readTemperatures().empty());
    EXPECT_EQ(noList.calls.clientsAlive, 0);
}

TEST(ExperimentalSensorTemperatureProvider, PassesItsArgumentsToTheEventSystem) {
    FakeEventSystem system;
    system.setups = std::vector<ServiceSetup>{{"CPU die", 60}};
    ExperimentalSensorTemperatureProvider provider(system);
    // Another field than the one the event carries reads as NaN: dropped.
    EXPECT_TRUE(provider.readHIDTemperatures(15, 0x10000, 0xff00, 5).empty());
    EXPECT_EQ(provider.readHIDTemperatures(15, 0xf0000, 0xff00, 5).size(), 1u);
    provider.readHIDTemperatures(3, 0xf0000, 0x1, 2);
    EXPECT_EQ(system.calls.matchings.back(), (TemperatureServiceMatching{0x1, 2}));
    EXPECT_EQ(system.calls.eventTypes.back(), 3);
}

TEST(ExperimentalSensorTemperatureProvider, LinuxChipsClassifyAsWhatTheyMeasure) {
    using enum ThermalSensorKind;
    const std::tuple<std::string, std::string, ThermalSensorKind> cases[] = {
        {"coretemp", "Package id 0", cpu}, {"k10temp", "Tctl", cpu},        {"zenpower", "Tccd1", cpu},
        {"k8temp", "temp1", cpu},          {"cpu_thermal", "", cpu},        {"soc_thermal", "", cpu},
        {"x86_pkg_temp", "", cpu},         {"amdgpu", "junction", gpu},     {"radeon", "temp1", gpu},
        {"nouveau", "temp1", gpu},         {"i915", "temp1", gpu},          {"xe", "vram", gpu},
        {"nvme", "Sensor 1", storage},     {"drivetemp", "temp1", storage}, {"BAT1", "temp1", battery},
        {"acpitz", "temp1", other},        {"iwlwifi_1", "temp1", other},   {"pch_cannonlake", "temp1", other},
    };
    for (const auto& [chip, label, kind] : cases) {
        const auto product = HwmonTemperatureEventSystem::productName(chip, label);
        EXPECT_EQ(thermalSensorKind(product), kind) << product;
    }
}

std::filesystem::path fixture(const std::string& machine, const std::string& state) {
    return std::filesystem::path(TORRIVANE_FIXTURES_DIR) / machine / state;
}

TEST(ExperimentalSensorTemperatureProvider, ReadsEachFixtureMachinesSensors) {
    struct Case {
        std::string machine;
        std::vector<TemperatureReading> readings;
    };
    auto sensor = [](std::string name, double celsius, ThermalSensorKind kind) {
        return TemperatureReading{name, name, celsius, kind};
    };
    using enum ThermalSensorKind;
    const Case cases[] = {
        {"intel-laptop",
         {sensor("acpitz temp1", 45, other), sensor("SSD nvme Composite", 36.85, storage),
          sensor("SSD nvme Sensor 1", 36.85, storage), sensor("SSD nvme Sensor 2", 39.85, storage),
          sensor("CPU coretemp Package id 0", 53, cpu), sensor("CPU coretemp Core 0", 50, cpu),
          sensor("CPU coretemp Core 1", 53, cpu), sensor("CPU coretemp Core 2", 49, cpu),
          sensor("CPU coretemp Core 3", 52, cpu), sensor("iwlwifi_1 temp1", 38, other)}},
        {"amd-laptop",
         {sensor("acpitz temp1", 42, other), sensor("acpitz temp2", 35, other),
          sensor("SSD nvme Composite", 34.85, storage), sensor("CPU k10temp Tctl", 48.625, cpu),
          sensor("GPU amdgpu edge", 41, gpu), sensor("mt7921_phy0 temp1", 40, other)}},
        {"apple-silicon-laptop",
         {sensor("macsmc_hwmon Battery Hotspot", 30.5, battery),
          sensor("macsmc_hwmon Charge Regulator Temp", 38.5, other),
          sensor("macsmc_hwmon WiFi/BT Module Temp", 40, other),
          sensor("macsmc_hwmon NAND Flash Temperature", 35.25, storage)}},
        {"virtual-machine", {}},
    };
    for (const auto& testCase : cases) {
        const HwmonTemperatureEventSystem system(fixture(testCase.machine, "cool"));
        EXPECT_EQ(ExperimentalSensorTemperatureProvider(system).readTemperatures(), testCase.readings)
            << testCase.machine;
    }
}

} // namespace
} // namespace torrivane
