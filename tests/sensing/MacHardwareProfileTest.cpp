/*
 * Checks what a hardware profile concludes from a model identifier, an architecture and an
 * optional brand string: whether the machine is Apple silicon, whether it is a supported MacBook
 * Air, and which chip it has. The first tests build profiles by hand and probe the brand parser,
 * the model table and the generation enum on their own. The later ones start a step earlier, with
 * the strings a SystemControl returns, first from fixed values and then from fixture directories.
 */
#include <gtest/gtest.h>

#include "platform/linux/LinuxSystemControl.h"
#include "sensing/MacHardwareProfile.h"

namespace torrivane {
namespace {

using Generation = AppleSiliconGeneration;

// Any one of three sources is enough for Apple silicon, and some rows leave just one standing:
// arm64 alone for the unknown model, the table alone for MacBookAir10,1 on x86_64 without a brand,
// and the brand alone for "apple m3 pro" on x86_64. Being supported depends on the table only, so
// Mac14,7 is Apple silicon but not supported.
TEST(MacHardwareProfile, DecidesAppleSiliconSupportAndChip) {
    struct Case {
        const char* name;
        MacHardwareProfile profile;
        bool appleSilicon;
        bool supported;
        // The table comes first and the brand second: Mac15,12 with the brand "Apple M4" is still
        // m3. When neither gives a generation, chipName is "Unknown".
        std::optional<Generation> generation;
        std::string chipName;
        // Present exactly in the rows that are supported, since both answers come from the same
        // table row.
        std::optional<std::string_view> displayName;
    };
    const Case cases[] = {
        {"supported M2 15-inch",
         {"Mac14,15", "arm64", "Apple M2"},
         true,
         true,
         Generation::m2,
         "M2",
         "MacBook Air (15-inch, M2, 2023)"},
        {"MacBook Pro: Apple silicon by architecture",
         {"Mac14,7", "arm64", "Apple M2"},
         true,
         false,
         Generation::m2,
         "M2",
         std::nullopt},
        {"table row on an x86_64 build without brand",
         {"MacBookAir10,1", "x86_64", std::nullopt},
         true,
         true,
         Generation::m1,
         "M1",
         "MacBook Air (M1, 2020)"},
        {"Intel Mac",
         {"MacBookAir8,1", "x86_64", "Intel(R) Core(TM) i5-8210Y CPU @ 1.60GHz"},
         false,
         false,
         std::nullopt,
         "Unknown",
         std::nullopt},
        // "Core m3" holds "M3" letter for letter, but names no Apple chip.
        {"Intel Core m3",
         {"MacBook10,1", "x86_64", "Intel(R) Core(TM) m3-7Y32 CPU @ 1.10GHz"},
         false,
         false,
         std::nullopt,
         "Unknown",
         std::nullopt},
        {"identifier in lower case is not in the table",
         {"macbookair10,1", "x86_64", std::nullopt},
         false,
         false,
         std::nullopt,
         "Unknown",
         std::nullopt},
        {"lower-case brand", {"Mac14,7", "x86_64", "apple m3 pro"}, true, false, Generation::m3, "M3", std::nullopt},
        {"table generation wins over the brand",
         {"Mac15,12", "arm64", "Apple M4"},
         true,
         true,
         Generation::m3,
         "M3",
         "MacBook Air (13-inch, M3, 2024)"},
        {"unknown model on arm64 without brand",
         {"unknown", "arm64", std::nullopt},
         true,
         false,
         std::nullopt,
         "Unknown",
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Adds the row's name to failures below, which would otherwise all point at the same
        // lines.
        SCOPED_TRACE(testCase.name);
        const auto& profile = testCase.profile;
        EXPECT_EQ(profile.isAppleSilicon(), testCase.appleSilicon);
        EXPECT_EQ(profile.isSupportedMacBookAir(), testCase.supported);
        EXPECT_EQ(profile.chipGeneration(), testCase.generation);
        EXPECT_EQ(profile.chipName(), testCase.chipName);
        const auto model = profile.supportedModel();
        // Maps a missing model to a missing name, so unsupported rows are compared without reading
        // through an empty optional.
        EXPECT_EQ(model ? std::optional(model->displayName) : std::nullopt, testCase.displayName);
    }
}

// The brand has to name Apple and an M chip, in upper or lower case. "M2" alone lacks the first
// and "Apple A14 Bionic" the second; an empty brand counts like an absent one.
TEST(MacHardwareProfile, ReadsAGenerationOnlyFromABrandThatNamesApple) {
    struct Case {
        std::optional<std::string_view> brand;
        std::optional<Generation> expected;
    };
    const Case cases[] = {
        {"Apple M2 Max", Generation::m2},
        {"Apple M1", Generation::m1},
        {"APPLE M5", Generation::m5},
        {"Apple M4 Pro", Generation::m4},
        {"Apple A14 Bionic", std::nullopt},
        {"Intel(R) Core(TM) m3-7Y30 CPU @ 1.00GHz", std::nullopt},
        {"AMD Ryzen 5 5600M", std::nullopt},
        {"M2", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // The fallback text is for the failure message only; the parser receives the optional as
        // it is.
        EXPECT_EQ(appleSiliconGeneration(testCase.brand), testCase.expected) << testCase.brand.value_or("(none)");
    }
}

TEST(MacHardwareProfile, TableIsKeyedByUniqueIdentifiers) {
    const auto& models = SupportedMacBookAirModel::modelsByIdentifier();
    // Two rows with one identifier would share a single key, and the map would come out smaller
    // than the table.
    EXPECT_EQ(models.size(), SupportedMacBookAirModel::all.size());
    // Equal addresses show that the map is built once and handed out by reference, so callers may
    // keep referring to it.
    EXPECT_EQ(&models, &SupportedMacBookAirModel::modelsByIdentifier());
    for (const auto& row : SupportedMacBookAirModel::all) {
        EXPECT_EQ(SupportedMacBookAirModel::model(row.modelIdentifier), row);
    }
    EXPECT_EQ(SupportedMacBookAirModel::model("Mac17,4")->displayName, "MacBook Air (15-inch, M5, 2026)");
    EXPECT_EQ(SupportedMacBookAirModel::model("Mac14,7"), std::nullopt);
    // Lookup is exact, and even a trailing space misses. Identifiers have to be cleaned before
    // they get here.
    EXPECT_EQ(SupportedMacBookAirModel::model("Mac14,2 "), std::nullopt);
}

// Raw values match by exact case, so "m3" is refused here although the brand parser accepts "apple
// m3 pro".
TEST(MacHardwareProfile, GenerationRawValuesAreExactlyM1ToM5) {
    EXPECT_EQ(fromRawValue<Generation>(std::string_view("M3")), Generation::m3);
    EXPECT_EQ(fromRawValue<Generation>(std::string_view("m3")), std::nullopt);
    EXPECT_EQ(fromRawValue<Generation>(std::string_view("M6")), std::nullopt);
    // Comparing the full sequence fixes the order as well as the members; a new generation has to
    // be added to this list.
    const auto cases = allCases<Generation>();
    EXPECT_EQ(std::vector(cases.begin(), cases.end()),
              (std::vector{Generation::m1, Generation::m2, Generation::m3, Generation::m4, Generation::m5}));
}

// Answers for the two names a profile is read from and gives nothing for others, so a request for
// some other name would look like an unreadable value.
class FixedSystemControl final : public SystemControl {
public:
    FixedSystemControl(std::optional<std::string> model, std::string architecture, std::optional<std::string> brand)
        : model_(std::move(model)), architecture_(std::move(architecture)), brand_(std::move(brand)) {}
    std::optional<std::string> string(std::string_view name) const override {
        return name == modelIdentifierName ? model_ : name == cpuBrandName ? brand_ : std::nullopt;
    }
    std::string architecture() const override { return architecture_; }

private:
    std::optional<std::string> model_;
    std::string architecture_;
    std::optional<std::string> brand_;
};

// Text is cleaned before it is judged. "\n\t" leaves nothing and the model falls back to
// "unknown", while a brand of "\x01" becomes absent and not an empty string. An embedded NUL turns
// into a space and the final newline goes, giving "Raspberry Pi 4 Model B". The architecture
// passes through unchanged.
TEST(MacHardwareProfile, ReadsTheIdentityOfTheMachine) {
    using namespace std::string_literals;
    struct Case {
        FixedSystemControl control;
        MacHardwareProfile profile;
    };
    const Case cases[] = {
        {{"MacBookAir10,1", "arm64", "Apple M1"}, {"MacBookAir10,1", "arm64", "Apple M1"}},
        {{std::nullopt, "x86_64", std::nullopt}, {"unknown", "x86_64", std::nullopt}},
        {{"\n\t", "x86_64", "\x01"}, {"unknown", "x86_64", std::nullopt}},
        {{"Raspberry Pi 4\0Model B\n"s, "aarch64", std::nullopt}, {"Raspberry Pi 4 Model B", "aarch64", std::nullopt}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(readMacHardwareProfile(testCase.control), testCase.profile) << testCase.profile.modelIdentifier;
    }
    // A Raspberry Pi built for arm64 is no Apple silicon.
    EXPECT_FALSE(readMacHardwareProfile(cases[3].control).isAppleSilicon());
}

// The profile as start-up builds it from the machine identity, on fixture machines.
TEST(MacHardwareProfile, FixtureMachines) {
    struct Case {
        std::string_view machine;
        // Supplied by the row, so the outcome does not depend on the processor the tests run on.
        std::string architecture;
        bool appleSilicon;
        bool supported;
        std::string chipName;
    };
    // The MacBook Pro row counts as Apple silicon through arm64, yet its chip is "Unknown":
    // neither the table nor a brand yields a generation there. The last row covers a machine where
    // nothing can be read, which still gives a complete profile.
    const Case cases[] = {
        {"identity-apple-silicon-macbook-air-m1", "arm64", true, true, "M1"},
        {"identity-apple-silicon-macbook-air-m2-15", "arm64", true, true, "M2"},
        {"identity-apple-silicon-macbook-pro", "arm64", true, false, "Unknown"},
        {"identity-intel-macbook-air", "x86_64", false, false, "Unknown"},
        {"identity-intel-macbook-core-m3", "x86_64", false, false, "Unknown"},
        {"identity-pc-laptop", "x86_64", false, false, "Unknown"},
        {"identity-nothing-readable", "x86_64", false, false, "Unknown"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.machine);
        // The fixture directory takes the place of the file system root, so the identity comes
        // from its files and not from the host.
        const LinuxSystemControl control(std::filesystem::path(TORRIVANE_FIXTURES_DIR) / testCase.machine);
        // The profile is put together by hand so that the row's architecture can be used; the
        // "unknown" fallback is the same one readMacHardwareProfile applies.
        const MacHardwareProfile profile{control.string(SystemControl::modelIdentifierName).value_or("unknown"),
                                         testCase.architecture, control.string(SystemControl::cpuBrandName)};
        EXPECT_EQ(profile.isAppleSilicon(), testCase.appleSilicon);
        EXPECT_EQ(profile.isSupportedMacBookAir(), testCase.supported);
        EXPECT_EQ(profile.chipName(), testCase.chipName);
    }
}

} // namespace
} // namespace torrivane
