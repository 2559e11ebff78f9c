/*
 * Checks the Qt half of the theme: which faces the typography tokens resolve to, whether symbol
 * names have glyphs behind them, and the exact colours of bands and accents. The font tests look
 * past the requested QFont to the face Qt matched, so a missing face fails instead of being
 * quietly replaced. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <set>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {
namespace {

// A face that falls back to another family or style would silently change every view.
TEST(QtTheme, InterFacesAreSelectedByStyleNameAtPixelSizes) {
    struct Case {
        FontToken token;
        const char* style;
        int pixelSize;
    };
    const Case cases[] = {
        {Theme::Typography::body, "Regular", 13},
        {Theme::Typography::caption, "Medium", 11},
        {Theme::Typography::subheadline, "Semi Bold", 12},
        {Theme::Typography::headline, "Bold", 15},
    };
    for (const auto& [token, style, pixelSize] : cases) {
        const QFont font = QtTheme::font(token);
        // QFont keeps what was asked for, while QFontInfo reports what the font database matched.
        // Only the second one can reveal a substitute.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), "Inter") << style;
        EXPECT_EQ(info.styleName(), style);
        EXPECT_EQ(font.pixelSize(), pixelSize) << style;
    }
}

TEST(QtTheme, MonospacedStylesUseAFixedPitchFace) {
    const QFont font = QtTheme::font(Theme::Typography::monoLarge);
    // Measured, not asked: some monospaced faces do not declare their spacing.
    const QFontMetricsF metrics(font);
    // In a proportional face the M advances much further than the i, so equal advances prove a
    // fixed pitch.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("i")), metrics.horizontalAdvance(QStringLiteral("M")))
        << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pixelSize(), 24);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
}

TEST(QtTheme, EverySymbolHasAGlyphInTheSymbolFont) {
    const QFont font = QtTheme::symbolFont(16);
    ASSERT_EQ(QFontInfo(font).family(), "Material Icons");
    // A raw font is one physical face without the fallback fonts that QFont may mix in, so
    // supportsCharacter answers for this face alone.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    std::set<std::string_view> names;
    for (const auto& glyph : QtTheme::symbolTable()) {
        // insert() reports false for a name already seen, which makes a duplicate row in the table
        // fail.
        EXPECT_TRUE(names.insert(glyph.name).second) << glyph.name;
        EXPECT_TRUE(raw.supportsCharacter(glyph.codePoint)) << glyph.name << " -> " << glyph.materialName;
        // size() counts UTF-16 units: a code point above U+FFFF would take a surrogate pair and
        // give 2.
        EXPECT_EQ(QtTheme::symbolText(glyph.name).size(), 1) << glyph.name;
    }
    EXPECT_TRUE(QtTheme::symbolText("no.such.symbol").isEmpty());
}

TEST(QtTheme, EveryDesignSymbolIsInTheTable) {
    for (auto name : {Theme::Symbols::app, Theme::Symbols::settings, Theme::Symbols::temperature,
                      Theme::Symbols::bandNormal, Theme::Symbols::bandFair, Theme::Symbols::bandSerious,
                      Theme::Symbols::bandCritical, Theme::Symbols::updates, Theme::Symbols::dock}) {
        EXPECT_TRUE(QtTheme::symbolCodePoint(name)) << name;
    }
    for (auto band : {ThermalBand::normal, ThermalBand::fair, ThermalBand::serious, ThermalBand::critical}) {
        EXPECT_TRUE(QtTheme::symbolCodePoint(symbolName(band))) << symbolName(band);
    }
}

TEST(QtTheme, BandAndAccentColoursAreTheExactTokens) {
    EXPECT_EQ(QtTheme::bandColor(ThermalBand::normal), QColor(73, 229, 126));
    EXPECT_EQ(QtTheme::bandColor(ThermalBand::fair), QColor(255, 187, 79));
    EXPECT_EQ(QtTheme::bandColor(ThermalBand::serious), QColor(254, 99, 97));
    EXPECT_EQ(QtTheme::bandColor(ThermalBand::critical), QColor(254, 94, 124));
    // rgb() leaves the opacity out of the comparison.
    EXPECT_EQ(QtTheme::color(Theme::Colors::flame).rgb(), QColor(255, 89, 31).rgb());
    // 26 / 255 is about 0.102, and times 0.72 gives about 0.073. The tolerance of 0.01 is wider
    // than one step of an 8-bit alpha, which is about 0.004.
    EXPECT_NEAR(QtTheme::color(Theme::Colors::separator, false).alphaF(), 26 / 255.0 * 0.72, 0.01);
}

} // namespace
} // namespace torrivane
