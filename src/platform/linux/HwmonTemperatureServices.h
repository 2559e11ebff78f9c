#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/TemperatureServices.h"
#include "platform/linux/FileSystemRoot.h"

namespace torrivane {

// Temperature services from hwmon: one service per
// `/sys/class/hwmon/hwmon*/temp*_input`, its "Product" the chip's name and
// the sensor's label ("CPU coretemp Package id 0"), its "Location" the real
// path of the sensor's file, then one per thermal zone that has no hwmon twin
// ("CPU x86_pkg_temp", the device-tree zones of ARM boards). Sensors on the
// board rather than in the chip (wireless modules, charge regulators,
// ambient and chassis inputs) are left out, and so are motherboard Super I/O
// inputs where the processor's own driver reports.
// Only the temperature sensor matching lists services, and only the
// temperature event type has an event; its temperature level field holds
// degrees Celsius. Values are read when the event is copied, so a sensor that
// vanishes after the listing, or holds no number, has no event. The folders
// are listed on every copy; what is found in them is read again only when
// their entries change.
class HwmonTemperatureEventSystem final : public TemperatureEventSystem {
public:
    explicit HwmonTemperatureEventSystem(std::filesystem::path root = "/");

    std::unique_ptr<TemperatureServiceClient> createClient() const override;

    // The word that makes a chip's sensors classify as what they measure:
    // "CPU", "GPU", "SSD", "Battery", or empty for a chip that says nothing
    // about it (acpitz, or macsmc_hwmon whose labels name each sensor).
    static std::string_view kindWord(std::string_view chip);

    // "<word> <chip> <label>", without the word where there is none; an empty
    // label is left out.
    static std::string productName(std::string_view chip, std::string_view label);

    // The sensors as last found, kept while the hwmon and thermal folders
    // list the same entries: a chip's sensors, names and labels are fixed
    // when its driver registers it. Shared with the clients.
    struct SensorCache;

private:
    FileSystemRoot root_;
    std::shared_ptr<SensorCache> cache_;
};

} // namespace torrivane
