#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "menubar/theme/Theme.h"
#include "menubar/theme/ThermalBand.h"

namespace torrivane::QtTheme {

// The family of the symbol glyphs.
inline constexpr std::string_view symbolFamily = "Material Icons";

// A text style as a Qt font: Inter selected by style name ("Semi Bold"), or
// the system's fixed-pitch face, sized in pixels (one point is one pixel).
QFont font(const FontToken& token);
// The Inter face with this PostScript name ("Inter-Medium") at a pixel size.
QFont interFont(std::string_view postScriptName, double pixelSize);
// The style name Inter's face is selected by: "Inter-SemiBold" is "Semi Bold".
QString interStyleName(std::string_view postScriptName);
// The system's proportional face at a weight, for texts the design sets in the system font.
QFont systemFont(double pixelSize, FontWeight weight = FontWeight::regular);
// The symbol font at a pixel size.
QFont symbolFont(double pixelSize);

// One symbol of the interface: the design's name and the glyph that draws it.
struct SymbolGlyph {
    std::string_view name;         // "flame", "chevron.right"
    std::string_view materialName; // the glyph's name in the symbol font
    char32_t codePoint;
};

// Every symbol the views use, one entry per name.
std::span<const SymbolGlyph> symbolTable();
std::optional<char32_t> symbolCodePoint(std::string_view name);
// The glyph as text for the symbol font; empty for a name outside the table.
QString symbolText(std::string_view name);

QColor color(const SRGBColor& token);
// A desktop colour, approximated for a light or dark appearance.
QColor color(const SystemColor& token, bool dark);
// The colour of a thermal band.
QColor bandColor(ThermalBand band);
// Whether the palette is a dark one (its window colour is dark).
bool isDark(const QPalette& palette);

} // namespace torrivane::QtTheme

namespace torrivane::QtTheme {

// The translucent fill of a background material over the window.
QColor materialColor(Material material, bool dark);
// The popover-style window background the windows and the popover draw.
QColor windowBackground(bool dark);
// The primary and secondary label colours of the appearance.
QColor primaryText(bool dark);
QColor secondaryText(bool dark);

} // namespace torrivane::QtTheme
