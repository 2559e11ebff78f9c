/*
 * Answers queries for the model, processor brand and architecture from files under the root. Each
 * query reads its files anew and keeps nothing between calls. The device tree comes first for the
 * model, with DMI as the fallback when it lists no strings; for the brand, /proc/cpuinfo comes
 * first and the device tree second. The static parsers take plain text, so the reading stays in
 * the const members.
 */
#include "platform/linux/LinuxSystemControl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace torrivane {

namespace {

constexpr std::string_view deviceTreeCompatible = "/proc/device-tree/compatible";
constexpr std::string_view deviceTreeModel = "/proc/device-tree/model";
constexpr std::string_view dmiProductName = "/sys/class/dmi/id/product_name";
constexpr std::string_view dmiProductVersion = "/sys/class/dmi/id/product_version";
constexpr std::string_view dmiSystemVendor = "/sys/class/dmi/id/sys_vendor";
constexpr std::string_view cpuinfo = "/proc/cpuinfo";

// One block of about 1.5 kB per processor, so large machines reach a few hundred kB.
constexpr std::size_t maximumCpuinfoBytes = 8 * 1024 * 1024;

// Compared whole with the first compatible string only, so a longer name that merely starts like a
// board does not match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> macBookAirBoards{{
    {"apple,j313", "MacBookAir10,1"},
    {"apple,j413", "Mac14,2"},
    {"apple,j415", "Mac14,15"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> appleChips{{
    {"apple,t8103", "Apple M1"},
    {"apple,t8112", "Apple M2"},
}};

// What board makers leave in DMI's product fields when they fill in nothing.
constexpr std::array<std::string_view, 9> placeholderProducts{
    "to be filled by o.e.m.", "system product name", "system version", "default string",
    "not applicable",         "not specified",       "none",           "o.e.m.",
    "type1productconfigid",
};

// An Apple chip as its device tree names it: "apple,t8103", "apple,t6000".
bool namesAppleChip(std::string_view entry) {
    // The digit after the prefix is required, so a name that goes on with a letter after "apple,t"
    // is not taken for a chip. The size test comes first to keep the index in range.
    constexpr std::string_view prefix = "apple,t";
    return entry.size() > prefix.size() && entry.starts_with(prefix) && entry[prefix.size()] >= '0' &&
           entry[prefix.size()] <= '9';
}

} // namespace

LinuxSystemControl::LinuxSystemControl(std::filesystem::path root, std::string_view buildArchitecture)
    : root_(std::move(root)), buildArchitecture_(buildArchitecture) {}

std::string LinuxSystemControl::architecture() const {
    // Builds for other architectures answer at once, without reading the device tree. For arm64, a
    // missing or empty device tree finds no Apple chip and so gives "aarch64".
    if (buildArchitecture_ != "arm64") {
        return buildArchitecture_;
    }
    const auto strings = compatible();
    return std::any_of(strings.begin(), strings.end(), namesAppleChip) ? buildArchitecture_ : std::string("aarch64");
}

bool LinuxSystemControl::isPlaceholderProduct(std::string_view product) {
    std::string lower(FileSystemRoot::trimmed(product));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An empty or blank text counts as a placeholder too, so callers need no separate test for it.
    return lower.empty() ||
           std::find(placeholderProducts.begin(), placeholderProducts.end(), lower) != placeholderProducts.end();
}

std::optional<std::string> LinuxSystemControl::dmiModel() const {
    const auto product = root_.readLine(dmiProductName);
    const bool productUsable = product && !isPlaceholderProduct(*product);
    // Lenovo writes the machine type ("20XWCTO1WW") as the product and the
    // name ("ThinkPad X1 Carbon Gen 9") as its version.
    if (root_.readLine(dmiSystemVendor) == "LENOVO") {
        // A placeholder or missing version falls through to the product, so a Lenovo machine may
        // still show its machine type.
        if (auto version = root_.readLine(dmiProductVersion); version && !isPlaceholderProduct(*version)) {
            return version;
        }
    }
    return productUsable ? product : std::nullopt;
}

std::optional<std::string> LinuxSystemControl::string(std::string_view name) const {
    if (name == modelIdentifierName) {
        return modelIdentifier();
    }
    if (name == cpuBrandName) {
        return cpuBrand();
    }
    return std::nullopt;
}

// The strings are separated by NULs: "raspberrypi,4-model-b\0brcm,bcm2711\0" gives two. Order is
// kept, as modelIdentifier relies on the first one. Blank entries are dropped, and a last string
// without its NUL still counts.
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
        // Moves on before the line is examined, so the `continue` below can't repeat the same line
        // forever.
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || FileSystemRoot::trimmed(line.substr(0, colon)) != "model name") {
            continue;
        }
        // An empty value does not end the search; a later processor's block may still give the
        // name.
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
        // Apple boards missing from the table keep their compatible string, such as "apple,j314s",
        // and their model text is not consulted. Other boards end up with their compatible string
        // only when the model is unreadable or blank.
        if (!strings.front().starts_with("apple,")) {
            // The model property ends in a NUL like every device-tree string.
            if (const auto model = root_.readText(deviceTreeModel)) {
                const auto text = FileSystemRoot::trimmed(std::string_view(*model).substr(0, model->find('\0')));
                if (!text.empty()) {
                    return std::string(text);
                }
            }
        }
        return strings.front();
    }
    return dmiModel();
}

std::optional<std::string> LinuxSystemControl::cpuBrand() const {
    if (const auto contents = root_.readText(cpuinfo, maximumCpuinfoBytes)) {
        if (auto modelName = cpuinfoModelName(*contents)) {
            return modelName;
        }
    }
    // Every compatible string is tried, not just the first, since the chip follows the board in
    // the list. A chip outside the table gives no brand.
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
