#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/RawValue.h"
#include "platform/SystemControl.h"

namespace torrivane {

enum class AppleSiliconGeneration { m1, m2, m3, m4, m5 };

template <> struct RawValueTable<AppleSiliconGeneration> {
    static constexpr auto entries = std::to_array<std::pair<AppleSiliconGeneration, std::string_view>>({
        {AppleSiliconGeneration::m1, "M1"},
        {AppleSiliconGeneration::m2, "M2"},
        {AppleSiliconGeneration::m3, "M3"},
        {AppleSiliconGeneration::m4, "M4"},
        {AppleSiliconGeneration::m5, "M5"},
    });
};

// The chip named by a processor brand such as "Apple M2 Max": the first of M1
// to M5 the brand contains, ignoring case. Only a brand that names Apple
// counts, so an Intel "Core m3" is no M3.
std::optional<AppleSiliconGeneration> appleSiliconGeneration(std::optional<std::string_view> cpuBrand);

// One of the fanless MacBook Air models the system is made for.
struct SupportedMacBookAirModel {
    std::string_view modelIdentifier;
    std::string_view displayName;
    AppleSiliconGeneration chipGeneration = AppleSiliconGeneration::m1;

    // Every supported model, oldest first; the identifiers are unique.
    static const std::array<SupportedMacBookAirModel, 9> all;

    // `all` keyed by model identifier, built once on first use.
    static const std::map<std::string_view, SupportedMacBookAirModel, std::less<>>& modelsByIdentifier();

    // The row whose identifier equals `identifier` exactly (case-sensitive).
    static std::optional<SupportedMacBookAirModel> model(std::string_view identifier);

    bool operator==(const SupportedMacBookAirModel&) const = default;
};

// The machine the system runs on, read once at start-up.
struct MacHardwareProfile {
    std::string modelIdentifier;         // "unknown" when it cannot be read
    std::string architecture;            // the build's: "arm64", "x86_64"
    std::optional<std::string> cpuBrand; // absent when it cannot be read

    std::optional<SupportedMacBookAirModel> supportedModel() const;
    // The architecture, a supported model or an Apple chip in the brand says so.
    bool isAppleSilicon() const;
    // The hardware gate of onboarding: any model outside the table is unsupported.
    bool isSupportedMacBookAir() const;
    // The table's generation for a supported model, else the brand's.
    std::optional<AppleSiliconGeneration> chipGeneration() const;
    // "M1" to "M5", or "Unknown".
    std::string chipName() const;

    bool operator==(const MacHardwareProfile&) const = default;
};

// The profile of the machine behind `control`: "hw.model" (or "unknown"), its
// architecture and "machdep.cpu.brand_string"; the texts cleaned to one line.
MacHardwareProfile readMacHardwareProfile(const SystemControl& control);

} // namespace torrivane
