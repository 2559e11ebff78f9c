/*
 * Turns the toolkit-neutral theme tokens into Qt fonts, colours and symbol text. Font tokens
 * become either the fixed system font or an Inter style, and symbol names are looked up in a
 * sorted table of code points. System colours, materials and text colours take a dark flag, which
 * isDark can derive from a palette, while sRGB tokens look the same in both modes. Nothing here
 * keeps changing state, so each result depends on the arguments and, for system fonts, on the
 * platform.
 */
#include "menubar/theme/qt/QtTheme.h"

#include <algorithm>
#include <array>

#include <QFontDatabase>

namespace torrivane::QtTheme {
namespace {

// Symbols are named as in the design; each maps to the closest glyph of the
// symbol font. A test checks that every glyph exists in the installed font.
constexpr std::array symbols{
    SymbolGlyph{"app", "crop_square", 0xe3c6},
    SymbolGlyph{"arrow.clockwise.circle", "restart_alt", 0xf053},
    SymbolGlyph{"arrow.triangle.2.circlepath", "sync", 0xe627},
    SymbolGlyph{"battery.100percent", "battery_full", 0xe1a4},
    SymbolGlyph{"bell", "notifications_none", 0xe7f5},
    SymbolGlyph{"calendar", "calendar_today", 0xe935},
    SymbolGlyph{"chart.xyaxis.line", "show_chart", 0xe6e1},
    SymbolGlyph{"checkmark", "check", 0xe5ca},
    SymbolGlyph{"checkmark.circle", "check_circle_outline", 0xe92d},
    SymbolGlyph{"checkmark.circle.fill", "check_circle", 0xe86c},
    SymbolGlyph{"chevron.down", "expand_more", 0xe5cf},
    SymbolGlyph{"chevron.left", "chevron_left", 0xe5cb},
    SymbolGlyph{"chevron.right", "chevron_right", 0xe5cc},
    SymbolGlyph{"clock", "schedule", 0xe8b5},
    SymbolGlyph{"cpu", "memory", 0xe322},
    SymbolGlyph{"display", "monitor", 0xef5b},
    SymbolGlyph{"display.2", "desktop_windows", 0xe30c},
    SymbolGlyph{"doc.text", "description", 0xe873},
    SymbolGlyph{"dock.rectangle", "call_to_action", 0xe06c},
    SymbolGlyph{"exclamationmark.octagon", "report_gmailerrorred", 0xf052},
    SymbolGlyph{"flame", "local_fire_department", 0xef55},
    SymbolGlyph{"gearshape", "settings", 0xe8b8},
    SymbolGlyph{"globe", "language", 0xe894},
    SymbolGlyph{"hammer", "handyman", 0xf10b},
    SymbolGlyph{"info.circle", "info_outline", 0xe88f},
    SymbolGlyph{"laptopcomputer", "laptop", 0xe31e},
    SymbolGlyph{"lightbulb", "lightbulb", 0xe0f0},
    SymbolGlyph{"magnifyingglass", "search", 0xe8b6},
    SymbolGlyph{"menubar.rectangle", "web_asset", 0xe069},
    SymbolGlyph{"pause.fill", "pause", 0xe034},
    SymbolGlyph{"play.fill", "play_arrow", 0xe037},
    SymbolGlyph{"power", "power_settings_new", 0xe8ac},
    SymbolGlyph{"powerplug", "power", 0xe63c},
    SymbolGlyph{"questionmark.circle", "help_outline", 0xe8fd},
    SymbolGlyph{"slider.horizontal.3", "tune", 0xe429},
    SymbolGlyph{"speedometer", "speed", 0xe9e4},
    SymbolGlyph{"terminal", "terminal", 0xeb8e},
    SymbolGlyph{"thermometer.medium", "thermostat", 0xf076},
    SymbolGlyph{"timer", "timer", 0xe425},
    SymbolGlyph{"xmark", "close", 0xe5cd},
    SymbolGlyph{"xmark.circle.fill", "cancel", 0xe5c9},
};

// symbolCodePoint searches by halving, which would miss entries in an unsorted table. A new symbol
// put in the wrong place stops the build here.
static_assert(std::is_sorted(symbols.begin(), symbols.end(),
                             [](const SymbolGlyph& a, const SymbolGlyph& b) { return a.name < b.name; }),
              "the symbol table is kept in name order");

// The last return covers values outside the enumerators.
QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

// Scales the alpha the colour already has instead of replacing it. The separator's alpha of 26 /
// 255, about 0.10, times its token's 0.72 gives about 0.07. Clamping the factor keeps the result a
// valid alpha.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

} // namespace

// The result is a style name within the Inter family, hence "Semi Bold" in two words. A name that
// matches none of the three, the regular face included, gives "Regular".
QString interStyleName(std::string_view postScriptName) {
    if (postScriptName == Theme::Fonts::medium) {
        return QStringLiteral("Medium");
    }
    if (postScriptName == Theme::Fonts::semiBold) {
        return QStringLiteral("Semi Bold");
    }
    if (postScriptName == Theme::Fonts::bold) {
        return QStringLiteral("Bold");
    }
    return QStringLiteral("Regular");
}

QFont interFont(std::string_view postScriptName, double pixelSize) {
    QFont font(QString::fromUtf8(Theme::Fonts::family.data(), qsizetype(Theme::Fonts::family.size())));
    font.setStyleName(interStyleName(postScriptName));
    // Qt takes whole pixel sizes above zero, so the size is rounded and held at 1 or more: 12.5
    // becomes 13, and 0.3 becomes 1 rather than 0.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

// The token's weight counts only for the monospaced design; otherwise the face name selects the
// style. The relativeTo style is not used, so sizes stay as the token gives them.
QFont font(const FontToken& token) {
    if (token.monospacedDesign) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setWeight(qtWeight(token.weight));
        font.setPixelSize(std::max(1, int(std::lround(token.size))));
        return font;
    }
    return interFont(token.face, token.size);
}

// Unlike interFont, this takes the platform's general font and sets a numeric weight instead of a
// style name.
QFont systemFont(double pixelSize, FontWeight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(qtWeight(weight));
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

QFont symbolFont(double pixelSize) {
    QFont font(QString::fromUtf8(symbolFamily.data(), qsizetype(symbolFamily.size())));
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

// The span points into a constant table that lives as long as the program, so callers may keep it.
std::span<const SymbolGlyph> symbolTable() {
    return symbols;
}

std::optional<char32_t> symbolCodePoint(std::string_view name) {
    // Finds the first entry not less than the name. "bell.fill" would land on "calendar", so the
    // names are compared afterwards, and a name sorting after the last entry gives end, which must
    // be ruled out before it is read.
    auto found = std::lower_bound(symbols.begin(), symbols.end(), name,
                                  [](const SymbolGlyph& glyph, std::string_view key) { return glyph.name < key; });
    if (found == symbols.end() || found->name != name) {
        return std::nullopt;
    }
    return found->codePoint;
}

// An unknown name gives an empty string, so a caller that draws the result draws no glyph.
QString symbolText(std::string_view name) {
    auto codePoint = symbolCodePoint(name);
    if (!codePoint) {
        return {};
    }
    // The array has no terminating zero, so the length of 1 has to be passed along.
    const char32_t text[] = {*codePoint};
    return QString::fromUcs4(text, 1);
}

QColor color(const SRGBColor& token) {
    return QColor::fromRgbF(float(token.red), float(token.green), float(token.blue), float(token.opacity));
}

// Picks the base colour for the mode, then scales its alpha by the token's opacity. An opacity of
// 1 therefore leaves the secondary colour at its own alpha of 153 / 255, which is 0.6.
QColor color(const SystemColor& token, bool dark) {
    QColor base;
    switch (token.role) {
    case SystemColorRole::separator:
        base = dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
        break;
    case SystemColorRole::red:
        base = dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
        break;
    case SystemColorRole::yellow:
        base = dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
        break;
    case SystemColorRole::orange:
        base = dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
        break;
    case SystemColorRole::secondary:
        base = secondaryText(dark);
        break;
    case SystemColorRole::cyan:
        base = dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
        break;
    case SystemColorRole::controlBackground:
        base = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
        break;
    }
    return withOpacity(base, token.opacity);
}

// Uses the band tokens, while nsColor returns the separate status item ones; a changed band colour
// has to be changed in both sets to stay equal.
QColor bandColor(ThermalBand band) {
    switch (band) {
    case ThermalBand::normal:
        return color(Theme::Colors::bandNormal);
    case ThermalBand::fair:
        return color(Theme::Colors::bandFair);
    case ThermalBand::serious:
        return color(Theme::Colors::bandSerious);
    case ThermalBand::critical:
        return color(Theme::Colors::bandCritical);
    }
    return color(Theme::Colors::bandNormal);
}

bool isDark(const QPalette& palette) {
    // Judged by the window colour's lightness, the mean of its largest and smallest component. The
    // backgrounds of windowBackground fall clearly on either side: 41 / 255 is about 0.16 and 237
    // / 255 about 0.93.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// The materials share one base colour per mode and differ only in opacity, so a thicker one lets
// less of what lies behind show through.
QColor materialColor(Material material, bool dark) {
    const QColor base = dark ? QColor(58, 58, 60) : QColor(255, 255, 255);
    switch (material) {
    case Material::thin:
        return withOpacity(base, 0.45);
    case Material::regular:
        return withOpacity(base, 0.8);
    case Material::thick:
        return withOpacity(base, 0.92);
    }
    return base;
}

QColor windowBackground(bool dark) {
    return dark ? QColor(40, 40, 42) : QColor(236, 236, 238);
}

// Black or white at alpha 217, about 0.85, so the text takes on a little of the background.
QColor primaryText(bool dark) {
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

// Also the base of the secondary system colour, so a change here alters that token too.
QColor secondaryText(bool dark) {
    return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
}

} // namespace torrivane::QtTheme
