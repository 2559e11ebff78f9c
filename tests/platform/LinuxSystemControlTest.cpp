/*
 * Checks the machine facts that Linux offers under macOS sysctl names: model, processor brand and
 * architecture. They are pieced together from the device tree, the DMI files and cpuinfo, all read
 * below a root folder given to the constructor. Whole fixture machines cover the sources together,
 * and small temporary trees isolate one source or rule at a time. A fact that cannot be read is
 * nullopt, not an empty string.
 */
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
    // A known Apple board is translated to its Mac identifier, and an unknown one such as
    // "apple,j314s" is passed through with no brand. The last row names a folder that does not
    // exist, which must behave like a machine with nothing readable.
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
        // A key that is not supported gives nullopt even on machines where the other two have
        // values.
        EXPECT_EQ(control.string("hw.ncpu"), std::nullopt);
    }
}

TEST(LinuxSystemControl, MapsTheMacBookAirBoards) {
    struct Case {
        std::string_view compatible;
        std::optional<std::string> model;
        std::optional<std::string> brand;
    };
    // The file is a list of strings separated by NUL characters, hence the sv literals: a plain C
    // string would end at the first NUL. The final NUL may be absent, as in the second row. The
    // chip is searched for in the whole list, so "apple,t8103" in first place serves as the model
    // and still gives the brand "Apple M1".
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

TEST(LinuxSystemControl, BoardsOtherThanApplesShowTheirModel) {
    struct Case {
        std::string_view compatible;
        std::string_view model;
        std::optional<std::string> identifier;
    };
    // The readable model loses its closing NUL. If nothing is left, as in the third row, the first
    // compatible string is used instead.
    const Case cases[] = {
        {"raspberrypi,4-model-b\0brcm,bcm2711\0"sv, "Raspberry Pi 4 Model B Rev 1.4\0"sv,
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"radxa,rock-5b\0rockchip,rk3588\0"sv, "Radxa ROCK 5B\0"sv, "Radxa ROCK 5B"},
        {"raspberrypi,5-model-b\0brcm,bcm2712\0"sv, "\0"sv, "raspberrypi,5-model-b"},
        // Apple's own boards keep their identifiers.
        {"apple,j313\0apple,t8103\0"sv, "Apple MacBook Air (M1, 2020)\0"sv, "MacBookAir10,1"},
        {"apple,j314s\0apple,t6000\0"sv, "Apple MacBook Pro (14-inch, M1 Pro, 2021)\0"sv, "apple,j314s"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.compatible);
        testing::TemporaryDirectory root;
        root.write("proc/device-tree/compatible", testCase.compatible);
        root.write("proc/device-tree/model", testCase.model);
        EXPECT_EQ(LinuxSystemControl(root.path()).modelIdentifier(), testCase.identifier);
    }
}

TEST(LinuxSystemControl, PlaceholdersAreNoModelAndLenovoNamesTheVersion) {
    struct Case {
        std::string vendor;
        std::string product;
        std::string version;
        std::optional<std::string> identifier;
    };
    // Filler text left by a board maker counts as no model. For Lenovo the product name is a type
    // code, so the version is preferred: "20XWCTO1WW" gives way to "ThinkPad X1 Carbon Gen 9". An
    // empty version or "None" falls back to the code. Other vendors keep the product name.
    const Case cases[] = {
        {"ASRock", "To Be Filled By O.E.M.", "To Be Filled By O.E.M.", std::nullopt},
        {"ASUS", "System Product Name", "System Version", std::nullopt},
        {"Micro-Star International Co., Ltd.", "Default string", "1.0", std::nullopt},
        {"Dell Inc.", "XPS 13 9310", "", "XPS 13 9310"},
        {"LENOVO", "20XWCTO1WW", "ThinkPad X1 Carbon Gen 9", "ThinkPad X1 Carbon Gen 9"},
        {"LENOVO", "20XWCTO1WW", "", "20XWCTO1WW"},
        {"LENOVO", "20XWCTO1WW", "None", "20XWCTO1WW"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.product);
        testing::TemporaryDirectory root;
        // The values end in a newline, as sysfs writes them, and it must not reach the result or
        // the comparison with the filler texts.
        root.write("sys/class/dmi/id/sys_vendor", testCase.vendor + "\n");
        root.write("sys/class/dmi/id/product_name", testCase.product + "\n");
        root.write("sys/class/dmi/id/product_version", testCase.version + "\n");
        EXPECT_EQ(LinuxSystemControl(root.path()).modelIdentifier(), testCase.identifier);
    }
}

// Only a device tree that names an Apple chip makes an arm64 build "arm64".
TEST(LinuxSystemControl, ArchitectureIsArm64OnlyOnAppleChips) {
    struct Case {
        std::optional<std::string_view> compatible;
        std::string_view build;
        std::string architecture;
    };
    // The fourth row holds two near misses: "applied,board" only resembles the vendor prefix, and
    // "apple,arm-platform" names no chip. An x86_64 build keeps its name even when the device tree
    // is Apple's.
    const Case cases[] = {
        {"apple,j313\0apple,t8103\0apple,arm-platform\0"sv, "arm64", "arm64"},
        {"apple,j413\0apple,t8112\0"sv, "arm64", "arm64"},
        {"raspberrypi,4-model-b\0brcm,bcm2711\0"sv, "arm64", "aarch64"},
        {"applied,board\0apple,arm-platform\0"sv, "arm64", "aarch64"},
        {std::nullopt, "arm64", "aarch64"},
        {std::nullopt, "x86_64", "x86_64"},
        {"apple,j313\0apple,t8103\0"sv, "x86_64", "x86_64"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.compatible.value_or("(no device tree)")) + " " + std::string(testCase.build));
        testing::TemporaryDirectory root;
        // No file is written for nullopt, so those rows test a missing device tree and not an
        // empty one.
        if (testCase.compatible) {
            root.write("proc/device-tree/compatible", *testCase.compatible);
        }
        EXPECT_EQ(LinuxSystemControl(root.path(), testCase.build).architecture(), testCase.architecture);
    }
}

TEST(LinuxSystemControl, TakesTheFirstModelNameOfCpuinfo) {
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("processor\t: 0\nmodel name\t: First CPU  \n\n"
                                                   "processor\t: 1\nmodel name\t: Second CPU\n"),
              "First CPU");
    // An empty value does not end the search, and the next "model name" line supplies the result.
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model name\t:\nmodel name : Later\n"), "Later");
    // The whole key has to match, so "model" with the value 142 is not taken for "model name".
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model\t\t: 142\nCPU part\t: 0x022"), std::nullopt);
    EXPECT_EQ(LinuxSystemControl::cpuinfoModelName("model name without a colon"), std::nullopt);
}

TEST(LinuxSystemControl, ArchitectureIsTheBuilds) {
#if defined(__x86_64__)
    EXPECT_EQ(buildArchitecture(), "x86_64");
#elif defined(__aarch64__)
    // The build is called "arm64" here, while architecture() turns that into "aarch64" unless it
    // finds an Apple chip.
    EXPECT_EQ(buildArchitecture(), "arm64");
#endif
    // This is checked by the compiler on every target, including those for which neither branch
    // above applies.
    static_assert(!buildArchitecture().empty());
}

} // namespace
} // namespace torrivane
