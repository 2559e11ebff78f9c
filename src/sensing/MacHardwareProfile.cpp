/*
 * Works out which Mac the program runs on and whether it is a supported model.
 * readMacHardwareProfile fills three texts from the system control, and the profile's methods
 * derive the rest from them on each call; only the model lookup map is kept. For the chip
 * generation the model table takes precedence, so the processor brand matters only for models
 * outside it.
 */
#include "sensing/MacHardwareProfile.h"

#include "base/UnicodeText.h"

namespace torrivane {

std::optional<AppleSiliconGeneration> appleSiliconGeneration(std::optional<std::string_view> cpuBrand) {
    if (!cpuBrand) {
        return std::nullopt;
    }
    // The needles are plain ASCII letters and digits, whose case pairs are the
    // same in every locale, so lower-casing both sides compares as the user's
    // locale would.
    const std::string brand = lowercased(*cpuBrand);
    if (brand.find("apple") == std::string::npos) {
        return std::nullopt;
    }
    for (const auto generation : allCases<AppleSiliconGeneration>()) {
        if (brand.find(lowercased(toRawValue(generation))) != std::string::npos) {
            return generation;
        }
    }
    return std::nullopt;
}

// The views point at string literals, so copies of a row stay valid for the whole run. The size
// must match the number of rows: with too few, the remaining elements would have empty
// identifiers.
const std::array<SupportedMacBookAirModel, 9> SupportedMacBookAirModel::all{{
    {"MacBookAir10,1", "MacBook Air (M1, 2020)", AppleSiliconGeneration::m1},
    {"Mac14,2", "MacBook Air (M2, 2022)", AppleSiliconGeneration::m2},
    {"Mac14,15", "MacBook Air (15-inch, M2, 2023)", AppleSiliconGeneration::m2},
    {"Mac15,12", "MacBook Air (13-inch, M3, 2024)", AppleSiliconGeneration::m3},
    {"Mac15,13", "MacBook Air (15-inch, M3, 2024)", AppleSiliconGeneration::m3},
    {"Mac16,12", "MacBook Air (13-inch, M4, 2025)", AppleSiliconGeneration::m4},
    {"Mac16,13", "MacBook Air (15-inch, M4, 2025)", AppleSiliconGeneration::m4},
    {"Mac17,3", "MacBook Air (13-inch, M5, 2026)", AppleSiliconGeneration::m5},
    {"Mac17,4", "MacBook Air (15-inch, M5, 2026)", AppleSiliconGeneration::m5},
}};

const std::map<std::string_view, SupportedMacBookAirModel, std::less<>>&
SupportedMacBookAirModel::modelsByIdentifier() {
    // A function-local static is initialised exactly once, also under concurrent first use.
    static const auto models = [] {
        std::map<std::string_view, SupportedMacBookAirModel, std::less<>> byIdentifier;
        for (const auto& model : all) {
            // emplace keeps the first row for an identifier, so a repeated one would be dropped
            // without notice.
            byIdentifier.emplace(model.modelIdentifier, model);
        }
        return byIdentifier;
    }();
    return models;
}

std::optional<SupportedMacBookAirModel> SupportedMacBookAirModel::model(std::string_view identifier) {
    const auto& models = modelsByIdentifier();
    if (const auto found = models.find(identifier); found != models.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<SupportedMacBookAirModel> MacHardwareProfile::supportedModel() const {
    return SupportedMacBookAirModel::model(modelIdentifier);
}

bool MacHardwareProfile::isAppleSilicon() const {
    // Any one sign is enough: an "x86_64" build on a "Mac14,2" still counts, through the table.
    return architecture == "arm64" || supportedModel().has_value() || appleSiliconGeneration(cpuBrand).has_value();
}

bool MacHardwareProfile::isSupportedMacBookAir() const {
    // A table match already satisfies isAppleSilicon, so the result follows the table alone.
    return isAppleSilicon() && supportedModel().has_value();
}

std::optional<AppleSiliconGeneration> MacHardwareProfile::chipGeneration() const {
    if (const auto model = supportedModel()) {
        return model->chipGeneration;
    }
    // A model outside the table with the brand "Apple M2 Max" still gets m2 here.
    return appleSiliconGeneration(cpuBrand);
}

MacHardwareProfile readMacHardwareProfile(const SystemControl& control) {
    MacHardwareProfile profile;
    const auto model = control.string(SystemControl::modelIdentifierName);
    profile.modelIdentifier = model ? oneLineName(*model) : std::string();
    // Tested after cleaning, so a missing identifier and one that cleans to nothing both become
    // "unknown", which matches no row of the table.
    if (profile.modelIdentifier.empty()) {
        profile.modelIdentifier = "unknown";
    }
    profile.architecture = control.architecture();
    if (const auto brand = control.string(SystemControl::cpuBrandName)) {
        // A brand that cleans to nothing is left absent, so a profile read here never holds an
        // empty brand.
        if (auto cleaned = oneLineName(*brand); !cleaned.empty()) {
            profile.cpuBrand = std::move(cleaned);
        }
    }
    return profile;
}

std::string MacHardwareProfile::chipName() const {
    const auto generation = chipGeneration();
    return generation ? std::string(toRawValue(*generation)) : std::string("Unknown");
}

} // namespace torrivane
