#include "platform/linux/HwmonTemperatureServices.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace torrivane {

namespace {

constexpr std::string_view hwmonFolder = "sys/class/hwmon";
constexpr std::string_view zonesFolder = "sys/class/thermal";

struct ChipKind {
    std::string_view chip;
    std::string_view word;
};

// Chip names as the drivers register them (hwmon "name", thermal zone "type").
constexpr auto chipKinds = std::to_array<ChipKind>({
    {"coretemp", "CPU"},    {"k10temp", "CPU"},      {"k8temp", "CPU"},      {"zenpower", "CPU"},
    {"via_cputemp", "CPU"}, {"x86_pkg_temp", "CPU"}, {"cpu_thermal", "CPU"}, {"cpu-thermal", "CPU"},
    {"soc_thermal", "CPU"}, {"soc-thermal", "CPU"},  {"amdgpu", "GPU"},      {"radeon", "GPU"},
    {"nouveau", "GPU"},     {"i915", "GPU"},         {"xe", "GPU"},          {"gpu_thermal", "GPU"},
    {"gpu-thermal", "GPU"}, {"nvme", "SSD"},         {"drivetemp", "SSD"},   {"battery", "Battery"},
});

// One sensor: its product name and the file that holds its millidegrees.
struct SensorFile {
    std::string product;
    std::string input;
};

class HwmonTemperatureService final : public TemperatureService {
public:
    HwmonTemperatureService(const FileSystemRoot& root, SensorFile sensor) : root_(root), sensor_(std::move(sensor)) {}

    std::optional<TemperatureServiceEvent> copyEvent(std::int64_t eventType) const override {
        if (eventType != temperatureEventType) {
            return std::nullopt;
        }
        const auto millidegrees = root_.readInteger(sensor_.input);
        if (!millidegrees) {
            return std::nullopt;
        }
        // Integer millidegrees convert to double exactly enough; the
        // plausibility check downstream drops absurd values.
        return TemperatureServiceEvent{{{temperatureLevelField, static_cast<double>(*millidegrees) / 1000.0}}};
    }

    std::optional<std::string> copyStringProperty(std::string_view key) const override {
        if (key == "Product") {
            return sensor_.product;
        }
        return std::nullopt;
    }

private:
    FileSystemRoot root_;
    SensorFile sensor_;
};

std::vector<SensorFile> hwmonSensors(const FileSystemRoot& root) {
    std::vector<SensorFile> sensors;
    for (const auto& name : root.listNumbered(hwmonFolder, "hwmon")) {
        const std::string folder = std::string(hwmonFolder) + "/" + name;
        const auto chip = root.readLine(folder + "/name");
        if (!chip || chip->empty()) {
            continue;
        }
        for (const auto number : root.listNumbers(folder, "temp", "_input")) {
            const std::string sensor = folder + "/temp" + std::to_string(number);
            // Without a label the sensor is known by its file, as the sensors
            // tools show it.
            auto label = root.readLine(sensor + "_label").value_or("");
            if (label.empty()) {
                label = "temp" + std::to_string(number);
            }
            sensors.push_back({HwmonTemperatureEventSystem::productName(*chip, label), sensor + "_input"});
        }
    }
    return sensors;
}

std::vector<SensorFile> thermalZoneSensors(const FileSystemRoot& root) {
    std::vector<SensorFile> sensors;
    for (const auto& name : root.listNumbered(zonesFolder, "thermal_zone")) {
        const std::string folder = std::string(zonesFolder) + "/" + name;
        const auto type = root.readLine(folder + "/type");
        if (type && !type->empty()) {
            sensors.push_back({HwmonTemperatureEventSystem::productName(*type, ""), folder + "/temp"});
        }
    }
    return sensors;
}

class HwmonTemperatureServiceClient final : public TemperatureServiceClient {
public:
    explicit HwmonTemperatureServiceClient(const FileSystemRoot& root) : root_(root) {}

    void setMatching(const TemperatureServiceMatching& matching) override { matching_ = matching; }

    std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() override {
        std::vector<std::unique_ptr<TemperatureService>> services;
        if (matching_ != temperatureSensorMatching) {
            return services;
        }
        auto sensors = hwmonSensors(root_);
        if (sensors.empty()) {
            sensors = thermalZoneSensors(root_);
        }
        services.reserve(sensors.size());
        for (auto& sensor : sensors) {
            services.push_back(std::make_unique<HwmonTemperatureService>(root_, std::move(sensor)));
        }
        return services;
    }

private:
    FileSystemRoot root_;
    std::optional<TemperatureServiceMatching> matching_;
};

} // namespace

HwmonTemperatureEventSystem::HwmonTemperatureEventSystem(std::filesystem::path root) : root_(std::move(root)) {}

std::unique_ptr<TemperatureServiceClient> HwmonTemperatureEventSystem::createClient() const {
    return std::make_unique<HwmonTemperatureServiceClient>(root_);
}

std::string_view HwmonTemperatureEventSystem::kindWord(std::string_view chip) {
    // Drivers register fixed names, so the match is exact.
    for (const auto& entry : chipKinds) {
        if (chip == entry.chip) {
            return entry.word;
        }
    }
    // Batteries register under their supply's name: "BAT0", "BAT1".
    if (chip.starts_with("BAT")) {
        return "Battery";
    }
    return {};
}

std::string HwmonTemperatureEventSystem::productName(std::string_view chip, std::string_view label) {
    std::string name;
    const auto word = kindWord(chip);
    if (!word.empty()) {
        name.append(word).append(" ");
    }
    name.append(chip);
    if (!label.empty()) {
        name.append(" ").append(label);
    }
    return name;
}

} // namespace torrivane
