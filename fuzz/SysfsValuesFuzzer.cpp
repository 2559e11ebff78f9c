// The sysfs readers (integers, thermal zones and their trip points, power
// supplies, hwmon sensors) on a tree written from uevent-style lines:
//   POWER_SUPPLY_CAPACITY=97          -> sys/class/power_supply/BAT0/capacity
//   thermal/thermal_zone2/trip_point_0_temp=95000
//   power_supply/AC/online=1
//   hwmon/hwmon1/temp2_input=45000
// Values take "\n" and "\xNN" escapes, so a file may hold any bytes.
#include <algorithm>

#include "FuzzSupport.h"
#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/SysfsPowerSourceRegistry.h"
#include "platform/linux/ThermalZones.h"

using namespace torrivane;

namespace {

bool isNameCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '_';
}

// Neither "." nor "/" is a name character, so a name can never be ".." or reach into a further
// folder. An empty name is refused because it would stand for the folder itself.
bool isName(std::string_view text) {
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), isNameCharacter);
}

// Only lower-case letters count: "f" gives 15, while "F" gives -1, so "\x1F" is not an escape and
// stays as written.
int hexDigit(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    return -1;
}

// One pass from left to right; a malformed or cut-off escape is copied unchanged. A backslash has
// no escape of its own: in two backslashes followed by "n", the first is copied and the second
// forms a newline with the "n".
std::string unescaped(std::string_view value) {
    std::string result;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] == '\\' && index + 1 < value.size() && value[index + 1] == 'n') {
            result.push_back('\n');
            ++index;
        } else if (value[index] == '\\' && index + 3 < value.size() && value[index + 1] == 'x' &&
                   hexDigit(value[index + 2]) >= 0 && hexDigit(value[index + 3]) >= 0) {
            // "\x4a" becomes 4 * 16 + 10 = 74, the letter J. The index moves on by 3 here and by 1
            // in the loop, past all four characters.
            result.push_back(static_cast<char>(hexDigit(value[index + 2]) * 16 + hexDigit(value[index + 3])));
            index += 3;
        } else {
            result.push_back(value[index]);
        }
    }
    return result;
}

// "class/name/file" under sys/class for a key, nothing for a key we do not place.
std::optional<std::string> placed(std::string_view key) {
    constexpr std::string_view uevent = "POWER_SUPPLY_";
    // The bare prefix leaves an empty name and is not placed. Uevent keys reach BAT0 only; another
    // supply needs the path form.
    if (key.starts_with(uevent) && isName(key.substr(uevent.size()))) {
        std::string file(key.substr(uevent.size()));
        std::transform(file.begin(), file.end(), file.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
        return "power_supply/BAT0/" + file;
    }
    // The rest is split at its first slash and a name holds none, so a key has exactly three
    // parts: "hwmon/hwmon1/device/name" is refused. With every file at the same depth, no file can
    // stand where another key needs a folder.
    for (const std::string_view folder : {"power_supply/", "thermal/", "hwmon/"}) {
        if (!key.starts_with(folder)) {
            continue;
        }
        const auto rest = key.substr(folder.size());
        const auto slash = rest.find('/');
        if (slash != std::string_view::npos && isName(rest.substr(0, slash)) && isName(rest.substr(slash + 1))) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text = fuzzing::text(data, size);
    // The whole input is first tried as the content of a single file, before it is taken apart
    // into lines.
    if (const auto number = FileSystemRoot::parseInteger(text)) {
        fuzzing::check(FileSystemRoot::parseInteger(std::to_string(*number)) == number, "an integer reads back");
    }
    // Blank input may trim to nothing; an empty text is found at position 0, so the check still
    // holds.
    fuzzing::check(text.find(FileSystemRoot::trimmed(text)) != std::string_view::npos, "trimming keeps a part");

    const auto& root = fuzzing::scratchFolder();
    std::error_code ignored;
    // The scratch folder lasts as long as the process. Files left from the previous input would
    // make a result depend on more than the current bytes, and a kept input might not fail again.
    std::filesystem::remove_all(root / "sys", ignored);
    std::filesystem::create_directories(root / "sys/class/thermal", ignored);
    std::filesystem::create_directories(root / "sys/class/power_supply", ignored);
    std::filesystem::create_directories(root / "sys/class/hwmon", ignored);
    while (!text.empty()) {
        // Without a newline find gives npos, which min turns into the length, so an unfinished
        // last line is read as well.
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = text.substr(0, end);
        // On the last line end + 1 can be one past the length, and removing more than the view
        // holds is undefined. Otherwise at least the newline goes, so even empty lines bring the
        // loop to its end.
        text.remove_prefix(std::min(end + 1, text.size()));
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // Only the first "=" splits the line, so a value may contain more of them. When two lines
        // name the same file, the later one replaces the earlier.
        if (const auto path = placed(line.substr(0, equals))) {
            fuzzing::writeFile(root / "sys/class" / *path, unescaped(line.substr(equals + 1)));
        }
    }

    const FileSystemRoot tree(root);
    for (const auto& zone : readThermalZones(tree)) {
        fuzzing::check(!zone.millidegrees || isPlausibleZoneMillidegrees(*zone.millidegrees), "a plausible zone");
        for (const auto& trip : zone.trips) {
            fuzzing::check(isUsableTripMillidegrees(trip.millidegrees), "only usable trips are kept");
        }
        if (const auto state = thermalZoneState(zone)) {
            fuzzing::check(*state >= 0 && *state <= 3, "a zone state is 0 to 3");
        }
        fuzzing::check(!hasReachedCriticalTrip(zone) || hasCriticalTrip(zone), "a reached critical trip exists");
    }
    const SysfsPowerSourceRegistry registry(root);
    const auto snapshot = registry.snapshot();
    for (const auto& entry : snapshot.entries) {
        fuzzing::check(entry.contains("BatteryInstalled"), "every battery says whether it is installed");
    }
    const HwmonTemperatureEventSystem sensors(root);
    const auto client = sensors.createClient();
    // copyServices takes no filter, so the matching has to be set on the client before it is
    // called.
    client->setMatching(temperatureSensorMatching);
    if (const auto services = client->copyServices()) {
        for (const auto& service : *services) {
            fuzzing::check(service->copyStringProperty("Product").has_value(), "every sensor has a product name");
            // A sensor may have no event. If it has one, the level only has to be readable; its
            // value is not checked.
            if (const auto event = service->copyEvent(temperatureEventType)) {
                event->floatValue(temperatureLevelField);
            }
        }
    }
    return 0;
}
