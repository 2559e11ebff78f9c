#include "platform/linux/LinuxSystemControl.h"

#include <array>
#include <utility>

namespace torrivane {

namespace {

constexpr std::string_view deviceTreeCompatible = "/proc/device-tree/compatible";
constexpr std::string_view dmiProductName = "/sys/class/dmi/id/product_name";
constexpr std::string_view cpuinfo = "/proc/cpuinfo";

// One block of about 1.5 kB per processor, so large machines reach a few hundred kB.
constexpr std::size_t maximumCpuinfoBytes = 8 * 1024 * 1024;

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> macBookAirBoards{{
    {"apple,j313", "MacBookAir10,1"},
    {"apple,j413", "Mac14,2"},
    {"apple,j415", "Mac14,15"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> appleChips{{
    {"apple,t8103", "Apple M1"},
    {"apple,t8112", "Apple M2"},
}};

} // namespace

LinuxSystemControl::LinuxSystemControl(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::string> LinuxSystemControl::string(std::string_view name) const {
    if (name == modelIdentifierName) {
        return modelIdentifier();
    }
    if (name == cpuBrandName) {
        return cpuBrand();
    }
    return std::nullopt;
}

std::vector<std::string> LinuxSystemControl::compatibleStrings(std::string_view contents) {
    std::vector<std::string> strings;
    while (!contents.empty()) {
        const auto end = contents.find('\0');
        const auto entry = FileSystemRoot::trimmed(contents.substr(0, end));
        if (!entry.empty()) {
            strings.emplace_back(entry);
        }
        if (end == std::string_view::npos) {
            break;
        }
        contents.remove_prefix(end + 1);
    }
    return strings;
}

std::optional<std::string> LinuxSystemControl::cpuinfoModelName(std::string_view contents) {
    while (!contents.empty()) {
        const auto end = contents.find('\n');
        const auto line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || FileSystemRoot::trimmed(line.substr(0, colon)) != "model name") {
            continue;
        }
        if (const auto value = FileSystemRoot::trimmed(line.substr(colon + 1)); !value.empty()) {
            return std::string(value);
        }
    }
    return std::nullopt;
}

std::vector<std::string> LinuxSystemControl::compatible() const {
    const auto contents = root_.readText(deviceTreeCompatible);
    return contents ? compatibleStrings(*contents) : std::vector<std::string>{};
}

std::optional<std::string> LinuxSystemControl::modelIdentifier() const {
    // A device tree names the board even where firmware also offers DMI tables.
    if (const auto strings = compatible(); !strings.empty()) {
        for (const auto& [board, identifier] : macBookAirBoards) {
            if (strings.front() == board) {
                return std::string(identifier);
            }
        }
        return strings.front();
    }
    if (auto product = root_.readLine(dmiProductName); product && !product->empty()) {
        return product;
    }
    return std::nullopt;
}

std::optional<std::string> LinuxSystemControl::cpuBrand() const {
    if (const auto contents = root_.readText(cpuinfo, maximumCpuinfoBytes)) {
        if (auto modelName = cpuinfoModelName(*contents)) {
            return modelName;
        }
    }
    for (const auto& entry : compatible()) {
        for (const auto& [chip, brand] : appleChips) {
            if (entry == chip) {
                return std::string(brand);
            }
        }
    }
    return std::nullopt;
}

} // namespace torrivane
