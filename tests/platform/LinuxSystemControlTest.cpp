#include <gtest/gtest.h>

#include "platform/linux/LinuxSystemControl.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using namespace std::string_view_literals;

std::filesystem::path fixture(std::string_view name) {
    return std::filesystem::path(TORRIVANE_FIXTURES_DIR) / name;
}

TEST(LinuxSystemControl, ReadsTheIdentityOfFixtureMachines) {
    struct Case {
        std::string_view machine;
        std::optional<std::string> model;
        std::optional<std::string> brand;
    };
    const Case cases[] = {
        {"identity-intel-macbook-air", "MacBookAir8,1", "Intel(R) Core(TM) i5-8210Y CPU @ 1.60GHz"},
        {"identity-intel-macbook-core-m3", "MacBook10,1", "Intel(R) Core(TM) m3-7Y32 CPU @ 1.10GHz"},
        {"identity-apple-silicon-macbook-air-m1", "MacBookAir10,1", "Apple M1"},
        // The device tree wins over the firmware's marketing name in DMI.
        {"identity-apple-silicon-macbook-air-m2-15", "Mac14,15", "Apple M2"},
        {"identity-apple-silicon-macbook-pro", "apple,j314s", std::nullopt},
        {"identity-pc-laptop", "20UH001AGE", "AMD Ryzen 7 PRO 4750U with Radeon Graphics"},
        {"identity-nothing-readable", std::nullopt, std::nullopt},
        {"no-such-machine", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.machine);
        const LinuxSystemControl control(fixture(testCase.machine));
        EXPECT_EQ(control.string("hw.model"), testCase.model);
        EXPECT_EQ(control.string("machdep.cpu.brand_string"), testCase.brand);
        EXPECT_EQ(control.string("hw.ncpu"), std::nullopt);
    }
}

TEST(LinuxSystemControl, MapsTheMacBookAirBoards) {
    struct Case {
        std::string_view compatible;
        std::optional<std::string> model;
        std::optional<std::string> brand;
    };
    const Case cases[] = {
        {"apple,j413\0apple,t8112\0apple,arm-platform\0"sv, "Mac14,2", "Apple M2"},
        {"apple,j313\0apple,t8103"sv, "MacBookAir10,1", "Apple M1"},
        // Only the board, the first string, is a model; a chip string elsewhere is no board.
        {"apple,t8103\0apple,j313\0"sv, "apple,t8103", "Apple M1"},
        {"raspberrypi,4-model-b\0brcm,bcm2711\0"sv, "raspberrypi,4-model-b", std::nullopt},
        {"\0\0"sv, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.model.value_or("(none)"));
        testing::TemporaryDirectory root;
        root.write("proc/device-tree/compatible", testCase.compatible);
        const LinuxSystemControl control(root.path());
        EXPECT_EQ(control.modelIdentifier(), testCase.model);
        EXPECT_EQ(control.cpuBrand(), testCase.brand);
    }
}

TEST(LinuxSystemControl, TakesTheFirstModelNameOfCpuinfo) {
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("processor\t: 0\nmodel name\t: First CPU  \n\n"
                                                   "processor\t: 1\nmodel name\t: Second CPU\n"),
              "First CPU");
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model name\t:\nmodel name : Later\n"), "Later");
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model\t\t: 142\nCPU part\t: 0x022"), std::nullopt);
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model name without a colon"), std::nullopt);
}

TEST(LinuxSystemControl, ArchitectureIsTheBuilds) {
#if defined(__x86_64__)
    EXPECT_EQ(buildArchitecture(), "x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(buildArchitecture(), "arm64");
#endif
    static_assert(!buildArchitecture().empty());
}

} // namespace
} // namespace torrivane
