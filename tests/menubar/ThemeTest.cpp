/*
 * Pins the theme's constants and the lookups from a thermal band to its colour, title and symbol
 * against literal values. The colour tests parse the hex strings with their own helper and compare
 * the result with the ready-made colours: exactly for the bands, within a tolerance for the
 * accents. The other tests fix the order of the bands, their match with the thermal levels, and a
 * few sizes and styles.
 */
#include <gtest/gtest.h>

#include <charconv>

#include "menubar/theme/Theme.h"
#include "menubar/theme/ThermalBand.h"

namespace torrivane {
namespace {

// Takes "#" and six hex digits, two per component. The pair for a component starts at 1 + 2 *
// index, so "#FE6361" gives 254, 99 and 97, each divided by 255.
SRGBColor fromHex(std::string_view hex) {
    EXPECT_EQ(hex.size(), 7u);
    EXPECT_EQ(hex.front(), '#');
    double components[3] = {};
    for (int index = 0; index < 3; ++index) {
        unsigned value = 0;
        const char* first = hex.data() + 1 + 2 * index;
        // from_chars returns where it stopped, so reaching first + 2 shows that both characters
        // were hex digits.
        EXPECT_EQ(std::from_chars(first, first + 2, value, 16).ptr, first + 2) << hex;
        components[index] = value / 255.0;
    }
    return Theme::srgbColor(components[0], components[1], components[2]);
}

TEST(Theme, BandColoursAreTheirExactHexCodesForBothUses) {
    struct Case {
        ThermalBand band;
        SRGBColor declarative;
        std::string_view hex;
    };
    const Case cases[] = {
        {ThermalBand::normal, Theme::Colors::bandNormal, Theme::Colors::bandNormalHex},
        {ThermalBand::fair, Theme::Colors::bandFair, Theme::Colors::bandFairHex},
        {ThermalBand::serious, Theme::Colors::bandSerious, Theme::Colors::bandSeriousHex},
        {ThermalBand::critical, Theme::Colors::bandCritical, Theme::Colors::bandCriticalHex},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(title(testCase.band));
        EXPECT_EQ(testCase.declarative, fromHex(testCase.hex));
        EXPECT_EQ(nsColor(testCase.band), testCase.declarative);
        EXPECT_EQ(testCase.declarative.opacity, 1.0);
    }
    EXPECT_EQ(Theme::Colors::bandSeriousNS, Theme::srgbColor(254 / 255.0, 99 / 255.0, 97 / 255.0));
}

TEST(Theme, AccentColoursAreTheirHexCodesRounded) {
    const std::pair<SRGBColor, std::string_view> accents[] = {
        {Theme::Colors::flame, Theme::Colors::flameHex},
        {Theme::Colors::ember, Theme::Colors::emberHex},
        {Theme::Colors::lime, Theme::Colors::limeHex},
    };
    for (const auto& [color, hex] : accents) {
        const auto exact = fromHex(hex);
        // 0.005 is the most that rounding to two decimals can shift a component: 0.35 accepts the
        // bytes 88 to 90.
        EXPECT_NEAR(color.red, exact.red, 0.005) << hex;
        EXPECT_NEAR(color.green, exact.green, 0.005) << hex;
        EXPECT_NEAR(color.blue, exact.blue, 0.005) << hex;
    }
    EXPECT_EQ(Theme::Colors::flame, Theme::srgbColor(1.0, 0.35, 0.12));
    EXPECT_EQ(Theme::Colors::separator, (SystemColor{SystemColorRole::separator, 0.72}));
}

TEST(Theme, BandsFollowTheLevels) {
    const auto bands = allCases<ThermalBand>();
    // Must stop the test on failure, because the loop uses the index of a band on arrays of four.
    ASSERT_EQ(bands.size(), 4u);
    const ThermalBand order[] = {ThermalBand::normal, ThermalBand::fair, ThermalBand::serious, ThermalBand::critical};
    const std::string_view titles[] = {"Normal", "Fair", "Serious", "Critical"};
    const std::string_view symbols[] = {"checkmark.circle", "flame", "speedometer", "exclamationmark.octagon"};
    for (std::size_t index = 0; index < bands.size(); ++index) {
        EXPECT_EQ(bands[index], order[index]);
        EXPECT_EQ(title(bands[index]), titles[index]);
        EXPECT_EQ(symbolName(bands[index]), symbols[index]);
        // Pairs levels with bands by position, so both enums must list their cases in the same
        // order.
        EXPECT_EQ(thermalBand(allCases<ThermalLevel>()[index]), bands[index]);
    }
    EXPECT_EQ(symbolName(ThermalBand::fair), Theme::Symbols::app);
}

TEST(Theme, SizesAndStyles) {
    EXPECT_EQ(Theme::Controls::compactHeight, 30);
    EXPECT_EQ(Theme::Controls::markerSize, 30);
    EXPECT_EQ(Theme::Radius::pill, 999);
    EXPECT_EQ(Theme::Typography::caption, Theme::customFont("Inter-Medium", 11, RelativeTextStyle::caption));
    EXPECT_EQ(Theme::Typography::monoLarge.weight, FontWeight::semibold);
    EXPECT_TRUE(Theme::Typography::monoLarge.monospacedDesign);
    EXPECT_TRUE(Theme::Typography::monoLarge.face.empty());
    EXPECT_EQ(Theme::Motion::standard.durationSeconds, 0.24);
}

} // namespace
} // namespace torrivane
