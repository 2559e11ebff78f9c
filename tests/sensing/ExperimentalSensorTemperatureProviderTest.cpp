/*
 * Checks which temperature readings the provider returns and with what id, label and kind. Most
 * tests feed it services held in memory: an event system makes a client, the client hands out
 * services, and a service answers for its name and its temperature event. FakeEventSystem also
 * keeps a record of calls that its clients and services write to by reference, so it has to
 * outlive them. ListedServices keeps no such record but can give a service a location. The last
 * test reads fixture directories through the Linux hwmon layer instead.
 */
#include <limits>

#include <gtest/gtest.h>

#include "platform/linux/HwmonTemperatureServices.h"
#include "sensing/ExperimentalSensorTemperatureProvider.h"

namespace torrivane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in torrivane itself;
// inside the unnamed namespace below, the lookup would miss it and failed comparisons would print
// in another form.
void PrintTo(const TemperatureReading& reading, std::ostream* stream) {
    *stream << "{\"" << reading.id << "\", \"" << reading.label << "\", " << reading.celsius << ", "
            << toRawValue(reading.kind) << "}";
}

namespace {

// An absent product means the service has no name property at all, which is a different case from
// a product that is present but empty.
struct ServiceSetup {
    std::optional<std::string> product;
    std::optional<double> celsius; // absent: the service has no event
};

// One record is shared by everything a FakeEventSystem makes. clientsMade only grows, while
// clientsAlive falls again in the client's destructor, so 2 made and 0 alive means that both were
// released. The vectors grow in call order, so back() is the latest call.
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
        // Recorded before the check for a temperature, so a request to a service without an event
        // counts too.
        calls_.eventTypes.push_back(eventType);
        if (!setup_.celsius) {
            return std::nullopt;
        }
        // The event carries just this one field, whatever event type was asked for. A test can
        // therefore change the type and the field independently.
        return TemperatureServiceEvent{{{temperatureLevelField, *setup_.celsius}}};
    }
    std::optional<std::string> copyStringProperty(std::string_view key) const override {
        // Other keys, "Location" among them, get no answer, so readings from this fake take their
        // id from the product name.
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
        // No list at all and a list without services are separate outcomes; this branch gives the
        // first.
        if (!setups_) {
            return std::nullopt;
        }
        std::vector<std::unique_ptr<TemperatureService>> services;
        for (const auto& setup : *setups_) {
            services.push_back(std::make_unique<FakeService>(setup, calls_));
        }
        // A null entry ends each list, so the tests that get a list from this fake also require
        // the provider to skip null services.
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
        // The client gets its own copy of the setups but a reference to the record, so calls made
        // through it remain visible in the system after the client is gone.
        return std::make_unique<FakeClient>(setups, calls);
    }
    bool canMakeClient = true;
    // The default is an empty list; a test that wants a missing list has to assign nullopt.
    std::optional<std::vector<ServiceSetup>> setups = std::vector<ServiceSetup>{};
    // Mutable because createClient is const yet hands out a reference through which clients and
    // services write.
    mutable FakeCalls calls;
};

// Of eleven services five remain, in their original order. The rest drop out for a missing or
// empty name, a missing event, NaN, or a value outside -40 to 130. Both limits belong to the
// range: -40 and 130 stay, -40.01 and 130.01 go.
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
    // Comparing the whole vector also fixes the count: one read sets the matching exactly once.
    EXPECT_EQ(system.calls.matchings, (std::vector<TemperatureServiceMatching>{{0xff00, 5}}));
    // Only the type of the requests is fixed here; how many events the provider asks for is left
    // open.
    for (const auto eventType : system.calls.eventTypes) {
        EXPECT_EQ(eventType, 15);
    }
}

// The provider must not hold on to a client between reads: two reads on one provider make two
// clients, and none is alive afterwards.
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
    // The provider is a temporary, but the event system is a named local, which keeps it alive for
    // the whole read.
    EXPECT_TRUE(ExperimentalSensorTemperatureProvider(noClient).readTemperatures().empty());

    FakeEventSystem noList;
    noList.setups = std::nullopt;
    EXPECT_TRUE(ExperimentalSensorTemperatureProvider(noList).readTemperatures().empty());
    // The missing list shows only once a client exists, so the client has to be released on this
    // early way out as well.
    EXPECT_EQ(noList.calls.clientsAlive, 0);
}

// The first two arguments are the event type and the field read from the event; the last two
// become the matching.
TEST(ExperimentalSensorTemperatureProvider, PassesItsArgumentsToTheEventSystem) {
    FakeEventSystem system;
    system.setups = std::vector<ServiceSetup>{{"CPU die", 60}};
    ExperimentalSensorTemperatureProvider provider(system);
    // Another field than the one the event carries reads as NaN: dropped.
    EXPECT_TRUE(provider.readHIDTemperatures(15, 0x10000, 0xff00, 5).empty());
    // The same call with the field that the fake's event does carry: the one service comes
    // through.
    EXPECT_EQ(provider.readHIDTemperatures(15, 0xf0000, 0xff00, 5).size(), 1u);
    // Type and matching differ from those readTemperatures uses, so values fixed inside the
    // provider would show up here. The result is ignored, as only the recorded calls matter.
    provider.readHIDTemperatures(3, 0xf0000, 0x1, 2);
    // The two calls above left their own entries in the same record, hence back() and not a
    // comparison of the whole vector.
    EXPECT_EQ(system.calls.matchings.back(), (TemperatureServiceMatching{0x1, 2}));
    EXPECT_EQ(system.calls.eventTypes.back(), 3);
}

// Runs naming and classification as a pair, because the kind is derived from the finished product
// name. For example, an nvme chip's "Composite" sensor becomes "SSD nvme Composite", which reads
// as storage. A change to the names on one side has to fit the words the other side looks for.
TEST(ExperimentalSensorTemperatureProvider, LinuxChipsClassifyAsWhatTheyMeasure) {
    using enum ThermalSensorKind;
    // Rows with an empty label cover names that rest on the chip alone.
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

// Services as a list of (product, location, celsius).
class ListedServices final : public TemperatureEventSystem {
public:
    // An entry without a location has nothing but its product to build an id from.
    struct Entry {
        std::string product;
        std::optional<std::string> location;
        double celsius = 0;
    };
    explicit ListedServices(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    std::unique_ptr<TemperatureServiceClient> createClient() const override {
        // The client copies the entries and the list here stays as it was, so repeated reads see
        // the same services in the same order.
        return std::make_unique<Client>(entries_);
    }

private:
    class Service final : public TemperatureService {
    public:
        explicit Service(Entry entry) : entry_(std::move(entry)) {}
        std::optional<TemperatureServiceEvent> copyEvent(std::int64_t) const override {
            return TemperatureServiceEvent{{{temperatureLevelField, entry_.celsius}}};
        }
        std::optional<std::string> copyStringProperty(std::string_view key) const override {
            // Unlike FakeService, this one answers for "Location", which the provider prefers as
            // the id.
            return key == "Product"    ? std::optional(entry_.product)
                   : key == "Location" ? entry_.location
                                       : std::nullopt;
        }

    private:
        Entry entry_;
    };
    class Client final : public TemperatureServiceClient {
    public:
        explicit Client(std::vector<Entry> entries) : entries_(std::move(entries)) {}
        void setMatching(const TemperatureServiceMatching&) override {}
        std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() override {
            std::vector<std::unique_ptr<TemperatureService>> services;
            for (const auto& entry : entries_) {
                services.push_back(std::make_unique<Service>(entry));
            }
            // The vector holds unique_ptr elements and cannot be copied; returning the local moves
            // it into the optional.
            return services;
        }

    private:
        std::vector<Entry> entries_;
    };
    std::vector<Entry> entries_;
};

TEST(ExperimentalSensorTemperatureProvider, NamesAreCleanedToOneLine) {
    using namespace std::string_literals;
    // The s suffix keeps the text after the embedded NUL, where a plain literal would end at "SSD
    // nvme". The second name is split into two literals because the hex escape would otherwise
    // take the C of "CPU" as a further digit.
    const ListedServices services({
        {"SSD nvme\0Composite"s, std::nullopt, 40},
        {"\x01"
         "CPU\tdie\n",
         std::nullopt, 50},
        {"GPU \xff edge\xe2\x80\x8b", std::nullopt, 45},
        {"\n\x7f\t", std::nullopt, 30}, // nothing left: no sensor
    });
    // Control characters inside a name become a space and those at its ends disappear, so
    // "\x01CPU\tdie\n" gives "CPU die". The byte ff is not valid UTF-8 and turns into U+FFFD,
    // while the zero-width space at the end is dropped.
    const std::vector<TemperatureReading> expected{
        {"SSD nvme Composite", "SSD nvme Composite", 40, ThermalSensorKind::storage},
        {"CPU die", "CPU die", 50, ThermalSensorKind::cpu},
        {"GPU \xef\xbf\xbd edge", "GPU \xef\xbf\xbd edge", 45, ThermalSensorKind::gpu},
    };
    EXPECT_EQ(ExperimentalSensorTemperatureProvider(services).readTemperatures(), expected);
}

// Views key readings by id: two drives with one product name stay apart,
// and the same sensor keeps its id from read to read.
TEST(ExperimentalSensorTemperatureProvider, EverySensorHasItsOwnStableId) {
    // A location serves as the id when there is one. Of the two plain "acpitz temp1" entries the
    // first keeps the name; the second cannot become "acpitz temp1 #2", since the last entry is
    // really called that, and gets #3. Names further down the list therefore have to be known
    // before a number is given out.
    const ListedServices services({
        {"SSD nvme Composite", "/sys/devices/pci0000:00/nvme0/hwmon/temp1_input", 40},
        {"SSD nvme Composite", "/sys/devices/pci0000:00/nvme1/hwmon/temp1_input", 42},
        {"acpitz temp1", std::nullopt, 45},
        {"acpitz temp1", std::nullopt, 46},
        {"acpitz temp1 #2", std::nullopt, 47},
    });
    ExperimentalSensorTemperatureProvider provider(services);
    const auto readings = provider.readTemperatures();
    std::vector<std::string> ids;
    std::vector<std::string> labels;
    for (const auto& reading : readings) {
        ids.push_back(reading.id);
        labels.push_back(reading.label);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"/sys/devices/pci0000:00/nvme0/hwmon/temp1_input",
                                             "/sys/devices/pci0000:00/nvme1/hwmon/temp1_input", "acpitz temp1",
                                             "acpitz temp1 #3", "acpitz temp1 #2"}));
    // Labels stay as the services gave them, duplicates included; only ids are made distinct.
    EXPECT_EQ(labels, (std::vector<std::string>{"SSD nvme Composite", "SSD nvme Composite", "acpitz temp1",
                                                "acpitz temp1", "acpitz temp1 #2"}));
    // Numbering starts afresh with each read; a count carried over would change the ids the second
    // time.
    EXPECT_EQ(provider.readTemperatures(), readings);
}

// TORRIVANE_FIXTURES_DIR is a macro that has to be defined when this is compiled.
std::filesystem::path fixture(const std::string& machine, const std::string& state) {
    return std::filesystem::path(TORRIVANE_FIXTURES_DIR) / machine / state;
}

TEST(ExperimentalSensorTemperatureProvider, ReadsEachFixtureMachinesSensors) {
    struct Case {
        std::string machine;
        std::vector<TemperatureReading> readings;
    };
    // Each sensor is known by its file, which no other sensor shares.
    auto sensor = [](std::string file, std::string name, double celsius, ThermalSensorKind kind) {
        // The id is the path as the machine itself would have it, without the fixture directory in
        // front.
        return TemperatureReading{"/sys/class/" + file, name, celsius, kind};
    };
    using enum ThermalSensorKind;
    // Wireless modules and the SMC's charge regulator are left out; zones
    // without a hwmon twin follow the chips.
    const Case cases[] = {
        {"intel-laptop",
         {sensor("hwmon/hwmon0/temp1_input", "acpitz temp1", 45, other),
          sensor("hwmon/hwmon1/temp1_input", "SSD nvme Composite", 36.85, storage),
          sensor("hwmon/hwmon1/temp2_input", "SSD nvme Sensor 1", 36.85, storage),
          sensor("hwmon/hwmon1/temp3_input", "SSD nvme Sensor 2", 39.85, storage),
          sensor("hwmon/hwmon2/temp1_input", "CPU coretemp Package id 0", 53, cpu),
          sensor("hwmon/hwmon2/temp2_input", "CPU coretemp Core 0", 50, cpu),
          sensor("hwmon/hwmon2/temp3_input", "CPU coretemp Core 1", 53, cpu),
          sensor("hwmon/hwmon2/temp4_input", "CPU coretemp Core 2", 49, cpu),
          sensor("hwmon/hwmon2/temp5_input", "CPU coretemp Core 3", 52, cpu),
          sensor("thermal/thermal_zone1/temp", "INT3400 Thermal", 20, other),
          sensor("thermal/thermal_zone2/temp", "TCPU", 52, cpu),
          sensor("thermal/thermal_zone4/temp", "CPU x86_pkg_temp", 53, cpu)}},
        {"amd-laptop",
         {sensor("hwmon/hwmon0/temp1_input", "acpitz temp1", 42, other),
          sensor("hwmon/hwmon0/temp2_input", "acpitz temp2", 35, other),
          sensor("hwmon/hwmon1/temp1_input", "SSD nvme Composite", 34.85, storage),
          sensor("hwmon/hwmon2/temp1_input", "CPU k10temp Tctl", 48.625, cpu),
          sensor("hwmon/hwmon3/temp1_input", "GPU amdgpu edge", 41, gpu)}},
        {"apple-silicon-laptop",
         {sensor("hwmon/hwmon0/temp1_input", "macsmc_hwmon Battery Hotspot", 30.5, battery),
          sensor("hwmon/hwmon0/temp4_input", "macsmc_hwmon NAND Flash Temperature", 35.25, storage)}},
        {"virtual-machine", {}},
    };
    // The virtual machine expects an empty list: having no sensors is an ordinary result, not a
    // failure.
    for (const auto& testCase : cases) {
        const HwmonTemperatureEventSystem system(fixture(testCase.machine, "cool"));
        EXPECT_EQ(ExperimentalSensorTemperatureProvider(system).readTemperatures(), testCase.readings)
            << testCase.machine;
    }
}

} // namespace
} // namespace torrivane
