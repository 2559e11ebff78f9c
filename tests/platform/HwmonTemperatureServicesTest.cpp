/*
 * Tests how hwmon chips and thermal zones are offered as temperature services, each with a product
 * name, a location and an event that carries degrees Celsius. A test writes a sysfs tree in
 * millidegrees or takes a fixture, listServices goes from event system to client to services, and
 * describe reduces the services to plain values to compare. The client has to be given a matching
 * before it copies services, or it lists none. The cases cover naming, order, sensors that come
 * and go, zones that repeat a chip, and sensors that say nothing about the processor.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/linux/HwmonTemperatureServices.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// What a test compares of one service. No celsius means that the service was listed but gave no
// event.
struct Service {
    std::string product;
    std::optional<double> celsius;

    // Temperatures are compared exactly, so 36850 millidegrees must give the very double written
    // as 36.85; a conversion that is off in the last bit fails the tests.
    bool operator==(const Service&) const = default;
};

// GoogleTest finds this by its name and prints failed comparisons with it, in place of the raw
// bytes of the struct.
void PrintTo(const Service& service, std::ostream* stream) {
    *stream << "{" << service.product << ", "
            << (service.celsius ? std::to_string(*service.celsius) : std::string("no event")) << "}";
}

// The system and the client end with this function while the callers go on using the services, so
// a service must be able to read its sensor without either of them.
std::vector<std::unique_ptr<TemperatureService>>
listServices(const std::filesystem::path& root, TemperatureServiceMatching matching = temperatureSensorMatching) {
    const HwmonTemperatureEventSystem system(root);
    const auto client = system.createClient();
    EXPECT_TRUE(client);
    client->setMatching(matching);
    auto services = client->copyServices();
    EXPECT_TRUE(services);
    // A failed copy has been recorded by the expectation above; the empty list lets the caller
    // carry on without a check of its own.
    return services ? std::move(*services) : std::vector<std::unique_ptr<TemperatureService>>{};
}

std::vector<Service> describe(const std::vector<std::unique_ptr<TemperatureService>>& services) {
    std::vector<Service> described;
    for (const auto& service : services) {
        // The sensor is read here and not when the services are listed, so describing the same
        // services later can give other values.
        const auto event = service->copyEvent(temperatureEventType);
        std::optional<double> celsius;
        if (event) {
            celsius = event->floatValue(temperatureLevelField);
        }
        described.push_back({service->copyStringProperty("Product").value_or("<none>"), celsius});
    }
    return described;
}

TEST(HwmonTemperatureServices, ProductNamesCarryTheChipsKind) {
    // The product is the chip's kind, its name and the label, joined by blanks. An empty label
    // adds no trailing blank, and a chip of no known kind goes without the first word, as acpitz
    // does.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"coretemp", "Package id 0", "CPU coretemp Package id 0"},
        {"k10temp", "Tctl", "CPU k10temp Tctl"},
        {"zenpower", "Tdie", "CPU zenpower Tdie"},
        {"cpu_thermal", "", "CPU cpu_thermal"},
        {"x86_pkg_temp", "", "CPU x86_pkg_temp"},
        {"amdgpu", "edge", "GPU amdgpu edge"},
        {"radeon", "temp1", "GPU radeon temp1"},
        {"nouveau", "temp1", "GPU nouveau temp1"},
        {"i915", "temp1", "GPU i915 temp1"},
        {"xe", "pkg", "GPU xe pkg"},
        {"nvme", "Composite", "SSD nvme Composite"},
        {"drivetemp", "temp1", "SSD drivetemp temp1"},
        {"BAT0", "temp1", "Battery BAT0 temp1"},
        {"battery", "", "Battery battery"},
        {"acpitz", "temp1", "acpitz temp1"},
        {"macsmc_hwmon", "NAND Flash Temperature", "macsmc_hwmon NAND Flash Temperature"},
        {"Coretemp", "x", "Coretemp x"}, // drivers' names are exact
    };
    for (const auto& [chip, label, product] : cases) {
        EXPECT_EQ(HwmonTemperatureEventSystem::productName(chip, label), product);
    }
}

TEST(HwmonTemperatureServices, ListsSensorsInOrderAndSkipsWhatCannotBeRead) {
    testing::TemporaryDirectory tree;
    tree.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    tree.write("sys/class/hwmon/hwmon0/temp10_input", "61000\n");
    tree.write("sys/class/hwmon/hwmon0/temp10_label", "Core 8\n");
    tree.write("sys/class/hwmon/hwmon0/temp2_input", "58500\n");
    tree.write("sys/class/hwmon/hwmon0/temp2_label", "Core 0\n");
    // An input that holds no number still makes a service, but one without an event.
    tree.write("sys/class/hwmon/hwmon0/temp3_input", "busy\n");
    tree.write("sys/class/hwmon/hwmon0/temp4_input", "");
    tree.write("sys/class/hwmon/hwmon0/temp5_input", "-274000\n"); // read as is; plausibility is the reader's
    // A blank label counts as none, so the product falls back to the file's own number, temp5.
    tree.write("sys/class/hwmon/hwmon0/temp5_label", "\n");
    // Neither this limit nor the tempx file below is a numbered input, so no service comes from
    // them.
    tree.write("sys/class/hwmon/hwmon0/temp1_crit", "100000\n");
    tree.write("sys/class/hwmon/hwmon0/tempx_input", "1000\n");
    tree.write("sys/class/hwmon/hwmon1/temp1_input", "40000\n"); // no chip name
    tree.write("sys/class/hwmon/hwmon2/name", "thinkpad\n");
    tree.write("sys/class/hwmon/hwmon2/fan1_input", "2900\n");
    tree.write("sys/class/hwmon/hwmon10/name", "nvme\n");
    tree.write("sys/class/hwmon/hwmon10/temp1_input", "36850\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "45000\n");

    const auto services = listServices(tree.path());
    // Inputs follow their numbers, so temp10 (Core 8) comes after temp5, and hwmon10 follows
    // hwmon0. The chip without a name and the one with only a fan add nothing.
    EXPECT_EQ(describe(services), (std::vector<Service>{
                                      {"CPU coretemp Core 0", 58.5},
                                      {"CPU coretemp temp3", std::nullopt},
                                      {"CPU coretemp temp4", std::nullopt},
                                      {"CPU coretemp temp5", -274},
                                      {"CPU coretemp Core 8", 61},
                                      {"SSD nvme temp1", 36.85},
                                      {"acpitz", 45},
                                  }))
        << "a zone with no hwmon twin follows the chips";

    // Vanished between the listing and the read: no event.
    std::filesystem::remove(tree.path() / "sys/class/hwmon/hwmon10/temp1_input");
    // Index 5 is the nvme sensor whose file has just been removed; the service itself stays valid.
    EXPECT_EQ(services[5]->copyEvent(temperatureEventType), std::nullopt);

    EXPECT_EQ(services.front()->copyEvent(3), std::nullopt) << "only temperature events";
    EXPECT_EQ(services.front()->copyStringProperty("Manufacturer"), std::nullopt);
    // Asking a temperature event for another field gives NaN, not the temperature.
    EXPECT_TRUE(std::isnan(services.front()->copyEvent(temperatureEventType)->floatValue(0x10000)));
}

TEST(HwmonTemperatureServices, EachCopySeesTheSensorsThatCameOrWentSinceThePreviousOne) {
    testing::TemporaryDirectory tree;
    tree.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_input", "58000\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    // One system serves the whole test, so anything it keeps between copies is put to the test by
    // the changes below.
    const HwmonTemperatureEventSystem system(tree.path());
    // Each copy goes through a new client of that same system.
    const auto copy = [&] {
        const auto client = system.createClient();
        client->setMatching(temperatureSensorMatching);
        return describe(client->copyServices().value_or(std::vector<std::unique_ptr<TemperatureService>>{}));
    };
    const auto hwmon = tree.path() / "sys/class/hwmon";
    // The changes build on one another and must run in this order: the second adds hwmon1, the
    // third puts another chip in its place and the last removes it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a value", [&] { tree.write("sys/class/hwmon/hwmon0/temp1_input", "71000\n"); }},
        {"a drive plugged in",
         [&] {
             tree.write("sys/class/hwmon/hwmon1/name", "nvme\n");
             tree.write("sys/class/hwmon/hwmon1/temp1_input", "36850\n");
         }},
        {"a chip registered again as another",
         [&] {
             // The new chip is built aside as hwmon9 and then takes over the name hwmon1. The
             // folder name stays the same while nvme turns into drivetemp, so a listing remembered
             // by name alone would show the old drive.
             tree.write("sys/class/hwmon/hwmon9/name", "drivetemp\n");
             tree.write("sys/class/hwmon/hwmon9/temp1_input", "30000\n");
             std::filesystem::remove_all(hwmon / "hwmon1");
             std::filesystem::rename(hwmon / "hwmon9", hwmon / "hwmon1");
         }},
        {"a zone added",
         [&] {
             tree.write("sys/class/thermal/thermal_zone1/type", "TSKN\n");
             tree.write("sys/class/thermal/thermal_zone1/temp", "33000\n");
         }},
        {"a drive removed", [&] { std::filesystem::remove_all(hwmon / "hwmon1"); }},
    };
    // The expected value comes from a system made just for it, which has no earlier listing to
    // fall back on.
    EXPECT_EQ(copy(), describe(listServices(tree.path())));
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(copy(), describe(listServices(tree.path()))) << what;
        // With no change in between, a second copy must give the same result as the first.
        EXPECT_EQ(copy(), describe(listServices(tree.path()))) << what << ", again";
    }
}

// A chip that has only a fan does not keep the zones from being listed.
TEST(HwmonTemperatureServices, FallsBackToThermalZonesWithoutHwmonTemperatures) {
    testing::TemporaryDirectory tree;
    tree.write("sys/class/hwmon/hwmon0/name", "thinkpad\n");
    tree.write("sys/class/hwmon/hwmon0/fan1_input", "2900\n");
    tree.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    // A zone with a blank type has no name to offer and is left out, although its temperature can
    // be read.
    tree.write("sys/class/thermal/thermal_zone1/type", "\n");
    tree.write("sys/class/thermal/thermal_zone1/temp", "46000\n");
    tree.write("sys/class/thermal/thermal_zone2/type", "x86_pkg_temp\n");
    tree.write("sys/class/thermal/thermal_zone2/temp", "53000\n");
    tree.write("sys/class/thermal/thermal_zone3/type", "gpu-thermal\n");
    // As with chips, a value that is not a number keeps the service and drops the event.
    tree.write("sys/class/thermal/thermal_zone3/temp", "n/a\n");
    EXPECT_EQ(describe(listServices(tree.path())), (std::vector<Service>{
                                                       {"acpitz", 45},
                                                       {"CPU x86_pkg_temp", 53},
                                                       {"GPU gpu-thermal", std::nullopt},
                                                   }));
}

TEST(HwmonTemperatureServices, SensorsOutsideTheChipNeverStandForIt) {
    testing::TemporaryDirectory tree;
    // Writes a chip whose inputs are numbered from 1 in the order given. An empty label becomes a
    // file with just a newline, so that sensor is named by its number, such as temp1.
    auto chip = [&](int number, const std::string& name, std::vector<std::pair<std::string, std::string>> sensors) {
        const std::string folder = "sys/class/hwmon/hwmon" + std::to_string(number) + "/";
        tree.write(folder + "name", name + "\n");
        int index = 1;
        for (const auto& [label, millidegrees] : sensors) {
            tree.write(folder + "temp" + std::to_string(index) + "_label", label + "\n");
            tree.write(folder + "temp" + std::to_string(index) + "_input", millidegrees + "\n");
            ++index;
        }
    };
    // The high CPUTIN and AUXTIN0 values would stand out at once if these inputs were taken for
    // the processor's temperature.
    chip(0, "nct6798", {{"SYSTIN", "32000"}, {"CPUTIN", "109000"}, {"AUXTIN0", "127000"}, {"PECI Agent 0", "46000"}});
    chip(1, "iwlwifi_1", {{"", "41000"}});
    chip(2, "mt7921_phy0", {{"", "44000"}});
    // Sensors are judged by label as well as by chip: of these three only the flash temperature is
    // kept.
    chip(3, "macsmc_hwmon",
         {{"WiFi/BT Module Temp", "40000"}, {"Charge Regulator Temp", "38500"}, {"NAND Flash Temperature", "35250"}});
    chip(4, "cpu_thermal", {{"", "51000"}});
    chip(5, "k10temp", {{"Tctl", "46250"}});
    auto zone = [&](int number, const std::string& type, const std::string& millidegrees) {
        const std::string folder = "sys/class/thermal/thermal_zone" + std::to_string(number) + "/";
        tree.write(folder + "type", type + "\n");
        tree.write(folder + "temp", millidegrees + "\n");
    };
    // The zone says cpu-thermal and the chip cpu_thermal; the two count as one sensor in spite of
    // the dash, so the list shows it once, from the chip.
    zone(0, "cpu-thermal", "51000"); // its twin is hwmon4
    zone(1, "gpu-thermal", "48000");
    zone(2, "iwlwifi_2", "43000");
    zone(3, "ambient-thermal", "27000");

    // The wireless chips, the zone iwlwifi_2 and the ambient zone are missing as well, because
    // they measure something other than the chip.
    EXPECT_EQ(describe(listServices(tree.path())), (std::vector<Service>{
                                                       {"macsmc_hwmon NAND Flash Temperature", 35.25},
                                                       {"CPU cpu_thermal temp1", 51},
                                                       {"CPU k10temp Tctl", 46.25},
                                                       {"GPU gpu-thermal", 48},
                                                   }))
        << "where the processor's driver reports, no Super I/O input counts";

    // Without it the Super I/O speaks for the chip, but its ambient and
    // auxiliary inputs never do.
    std::filesystem::remove_all(tree.path() / "sys/class/hwmon/hwmon4");
    // Both processor chips have to go, since either one alone would still report for the
    // processor.
    std::filesystem::remove_all(tree.path() / "sys/class/hwmon/hwmon5");
    // With hwmon4 gone its zone is no longer a repeat and appears as CPU cpu-thermal. That zone
    // does not silence the Super I/O inputs: CPUTIN and PECI Agent 0 are listed beside it, while
    // SYSTIN and AUXTIN0 stay out.
    EXPECT_EQ(describe(listServices(tree.path())), (std::vector<Service>{
                                                       {"nct6798 CPUTIN", 109},
                                                       {"nct6798 PECI Agent 0", 46},
                                                       {"macsmc_hwmon NAND Flash Temperature", 35.25},
                                                       {"CPU cpu-thermal", 51},
                                                       {"GPU gpu-thermal", 48},
                                                   }));
}

TEST(HwmonTemperatureServices, EachSensorIsLocatedByItsOwnFile) {
    testing::TemporaryDirectory tree;
    // The two drives have the same name, label and temperature, so only the location can tell them
    // apart.
    for (const auto* device : {"nvme0", "nvme1"}) {
        const std::string folder = std::string("sys/devices/pci0000:00/") + device + "/hwmon/";
        tree.write(folder + "name", "nvme\n");
        tree.write(folder + "temp1_label", "Composite\n");
        tree.write(folder + "temp1_input", "40850\n");
    }
    std::filesystem::create_directories(tree.path() / "sys/class/hwmon");
    // The links are crossed, hwmon2 to nvme1 and hwmon3 to nvme0, so the list order follows the
    // hwmon number and not the device's name.
    std::filesystem::create_directory_symlink("../../devices/pci0000:00/nvme1/hwmon",
                                              tree.path() / "sys/class/hwmon/hwmon2");
    std::filesystem::create_directory_symlink("../../devices/pci0000:00/nvme0/hwmon",
                                              tree.path() / "sys/class/hwmon/hwmon3");
    const auto services = listServices(tree.path());
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0]->copyStringProperty("Product"), "SSD nvme Composite");
    EXPECT_EQ(services[1]->copyStringProperty("Product"), "SSD nvme Composite");
    // The location is the input's path with the links followed, seen from the root. It names the
    // device itself and not the hwmon number that happens to point to it.
    EXPECT_EQ(services[0]->copyStringProperty("Location"), "/sys/devices/pci0000:00/nvme1/hwmon/temp1_input");
    EXPECT_EQ(services[1]->copyStringProperty("Location"), "/sys/devices/pci0000:00/nvme0/hwmon/temp1_input");
}

TEST(HwmonTemperatureServices, OnlyTheTemperatureSensorMatchingListsServices) {
    const auto root = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "intel-laptop" / "cool";
    // This count shows that the fixture does have sensors, so the empty lists below come from the
    // matching and not from the tree.
    EXPECT_EQ(listServices(root).size(), 12u);
    EXPECT_TRUE(listServices(root, {0xff00, 3}).empty());
    EXPECT_TRUE(listServices(root, {0x1, 5}).empty());

    // A client never told what to match lists nothing.
    const HwmonTemperatureEventSystem system(root);
    const auto client = system.createClient();
    const auto services = client->copyServices();
    // The copy itself succeeds and holds no services; it does not count as a failure.
    ASSERT_TRUE(services);
    EXPECT_TRUE(services->empty());
}

} // namespace
} // namespace torrivane
