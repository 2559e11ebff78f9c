#include "platform/linux/HwmonTemperatureServices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <mutex>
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

// One sensor: its product name, the file that holds its millidegrees
// (resolved under the root), and that file's real path, which names the
// sensor uniquely while the machine runs.
struct SensorFile {
    std::string product;
    std::filesystem::path input;
    std::string location;
};

class HwmonTemperatureService final : public TemperatureService {
public:
    explicit HwmonTemperatureService(SensorFile sensor) : sensor_(std::move(sensor)) {}

    std::optional<TemperatureServiceEvent> copyEvent(std::int64_t eventType) const override {
        if (eventType != temperatureEventType) {
            return std::nullopt;
        }
        const auto millidegrees = FileSystemRoot::readResolvedInteger(sensor_.input);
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
        if (key == "Location") {
            return sensor_.location;
        }
        return std::nullopt;
    }

private:
    SensorFile sensor_;
};

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return found != text.end();
}

// Motherboard monitoring chips (Super I/O): nct6775 and kin, it87, f71882fg,
// w83627ehf register their model as the name ("nct6798", "it8686").
bool isSuperIOChip(std::string_view chip) {
    constexpr std::array<std::string_view, 4> prefixes{"nct6", "it8", "f71", "w83"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return chip.starts_with(prefix); });
}

// Sensors on the board rather than in the chip: wireless modules (iwlwifi,
// ath10k/11k, mt76 "mt7921_phy0"), charge regulators, and ambient, chassis
// or skin inputs. Their heat is not the chip's, so they never stand for it.
bool isBoardSensor(std::string_view chip, std::string_view label) {
    if (chip.starts_with("iwlwifi") || chip.find("_phy") != std::string_view::npos ||
        (chip.starts_with("ath") && chip.ends_with("k_hwmon"))) {
        return true;
    }
    constexpr std::array<std::string_view, 8> boardWords{
        "wifi", "wlan", "bluetooth", "charge regulator", "ambient", "chassis", "skin", "systin",
    };
    const auto named = [&](std::string_view text) {
        return std::any_of(boardWords.begin(), boardWords.end(),
                           [&](std::string_view word) { return containsIgnoringCase(text, word); });
    };
    // Super I/O inputs AUXTIN0-3 take whatever the board maker wired to them.
    return named(chip) || named(label) || (isSuperIOChip(chip) && label.starts_with("AUXTIN"));
}

struct HwmonChipSensors {
    std::string chip;
    std::vector<SensorFile> sensors;
};

// The folder's real path, resolved once for all of its sensors.
std::string folderLocation(const FileSystemRoot& root, const std::string& folder) {
    return root.realPath(folder).value_or("/" + folder);
}

// `complete` is cleared when a chip's name is there but cannot be read (for now).
std::vector<HwmonChipSensors> hwmonChips(const FileSystemRoot& root, bool& complete) {
    std::vector<HwmonChipSensors> chips;
    for (const auto& name : root.listNumbered(hwmonFolder, "hwmon")) {
        const std::string folder = std::string(hwmonFolder) + "/" + name;
        const auto chip = root.readLine(folder + "/name");
        // Chips of old drivers have no name here at all, and never will.
        complete = complete && (chip.has_value() || !root.exists(folder + "/name"));
        if (!chip || chip->empty()) {
            continue;
        }
        HwmonChipSensors found{*chip, {}};
        std::optional<std::string> location;
        for (const auto number : root.listNumbers(folder, "temp", "_input")) {
            const std::string sensor = folder + "/temp" + std::to_string(number);
            // Without a label the sensor is known by its file, as the sensors
            // tools show it.
            auto label = root.readLine(sensor + "_label").value_or("");
            if (label.empty()) {
                label = "temp" + std::to_string(number);
            }
            if (isBoardSensor(*chip, label)) {
                continue;
            }
            if (!location) {
                location = folderLocation(root, folder);
            }
            const std::string file = "/temp" + std::to_string(number) + "_input";
            found.sensors.push_back({HwmonTemperatureEventSystem::productName(*chip, label),
                                     root.resolve(sensor + "_input"), *location + file});
        }
        if (!found.sensors.empty()) {
            chips.push_back(std::move(found));
        }
    }
    return chips;
}

std::vector<SensorFile> hwmonSensors(const std::vector<HwmonChipSensors>& chips) {
    // A board's Super I/O inputs read whatever is wired to them (109 or
    // 127 degrees on an idle machine is common); where the processor's own
    // driver reports, it alone speaks for the chip.
    const bool hasProcessorDriver = std::any_of(chips.begin(), chips.end(), [](const HwmonChipSensors& chip) {
        return HwmonTemperatureEventSystem::kindWord(chip.chip) == "CPU";
    });
    std::vector<SensorFile> sensors;
    for (const auto& chip : chips) {
        if (hasProcessorDriver && isSuperIOChip(chip.chip)) {
            continue;
        }
        sensors.insert(sensors.end(), chip.sensors.begin(), chip.sensors.end());
    }
    return sensors;
}

// Zones the thermal core also shows as hwmon chips are read there already.
// It registers such a twin under the zone's type with "-" turned into "_"
// ("cpu-thermal" becomes "cpu_thermal"); device-tree zones get none.
bool hasHwmonTwin(std::string type, const std::vector<HwmonChipSensors>& chips) {
    std::replace(type.begin(), type.end(), '-', '_');
    return std::any_of(chips.begin(), chips.end(), [&](const HwmonChipSensors& chip) { return chip.chip == type; });
}

std::vector<SensorFile> thermalZoneSensors(const FileSystemRoot& root, const std::vector<HwmonChipSensors>& chips,
                                           bool& complete) {
    std::vector<SensorFile> sensors;
    for (const auto& name : root.listNumbered(zonesFolder, "thermal_zone")) {
        const std::string folder = std::string(zonesFolder) + "/" + name;
        const auto type = root.readLine(folder + "/type");
        complete = complete && type.has_value();
        if (!type || type->empty() || hasHwmonTwin(*type, chips) || isBoardSensor(*type, "")) {
            continue;
        }
        sensors.push_back({HwmonTemperatureEventSystem::productName(*type, ""), root.resolve(folder + "/temp"),
                           folderLocation(root, folder) + "/temp"});
    }
    return sensors;
}

} // namespace

struct HwmonTemperatureEventSystem::SensorCache {
    std::mutex mutex;
    // The hwmon and thermal folders' entries the sensors were found in.
    std::optional<std::pair<std::vector<FolderEntry>, std::vector<FolderEntry>>> listings;
    std::vector<SensorFile> sensors;

    std::vector<SensorFile> sensorsUnder(const FileSystemRoot& root) {
        auto current = std::make_pair(root.listEntries(hwmonFolder), root.listEntries(zonesFolder));
        std::lock_guard lock(mutex);
        if (listings != current) {
            bool complete = true;
            const auto chips = hwmonChips(root, complete);
            sensors = hwmonSensors(chips);
            auto zones = thermalZoneSensors(root, chips, complete);
            sensors.insert(sensors.end(), std::make_move_iterator(zones.begin()), std::make_move_iterator(zones.end()));
            // A name that did not read is looked for again next time.
            listings = complete ? std::optional(std::move(current)) : std::nullopt;
        }
        return sensors;
    }
};

namespace {

class HwmonTemperatureServiceClient final : public TemperatureServiceClient {
public:
    HwmonTemperatureServiceClient(const FileSystemRoot& root,
                                  std::shared_ptr<HwmonTemperatureEventSystem::SensorCache> cache)
        : root_(root), cache_(std::move(cache)) {}

    void setMatching(const TemperatureServiceMatching& matching) override { matching_ = matching; }

    std::optional<std::vector<std::unique_ptr<TemperatureService>>> copyServices() override {
        std::vector<std::unique_ptr<TemperatureService>> services;
        if (matching_ != temperatureSensorMatching) {
            return services;
        }
        auto sensors = cache_->sensorsUnder(root_);
        services.reserve(sensors.size());
        for (auto& sensor : sensors) {
            services.push_back(std::make_unique<HwmonTemperatureService>(std::move(sensor)));
        }
        return services;
    }

private:
    FileSystemRoot root_;
    std::shared_ptr<HwmonTemperatureEventSystem::SensorCache> cache_;
    std::optional<TemperatureServiceMatching> matching_;
};

} // namespace

HwmonTemperatureEventSystem::HwmonTemperatureEventSystem(std::filesystem::path root)
    : root_(std::move(root)), cache_(std::make_shared<SensorCache>()) {}

std::unique_ptr<TemperatureServiceClient> HwmonTemperatureEventSystem::createClient() const {
    return std::make_unique<HwmonTemperatureServiceClient>(root_, cache_);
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
