#pragma once

#include <optional>
#include <string_view>

namespace torrivane {

// A colour in the sRGB space, components 0 to 1.
struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    bool operator==(const SRGBColor&) const = default;
};

// A colour of the desktop's own palette, which the views resolve at drawing time.
enum class SystemColorRole { separator, red, yellow, orange, secondary, cyan, controlBackground };

struct SystemColor {
    SystemColorRole role = SystemColorRole::secondary;
    double opacity = 1;

    bool operator==(const SystemColor&) const = default;
};

// The standard text style a custom face scales with.
enum class RelativeTextStyle { body, caption, subheadline, headline };

enum class FontWeight { regular, medium, semibold, bold };

// A text style: a custom face by PostScript name scaling like a standard
// style, or the system font with the monospaced design at a weight.
struct FontToken {
    std::string_view face; // empty: the system font
    double size = 0;       // points
    std::optional<RelativeTextStyle> relativeTo;
    bool monospacedDesign = false;
    FontWeight weight = FontWeight::regular;

    bool operator==(const FontToken&) const = default;
};

enum class Material { thin, regular, thick };

enum class AnimationCurve { easeInOut };

struct Animation {
    AnimationCurve curve = AnimationCurve::easeInOut;
    double durationSeconds = 0;

    bool operator==(const Animation&) const = default;
};

// The visual constants of the whole interface. Symbols are named as in the
// original design; the views map each name to its glyph.
namespace Theme {

constexpr SRGBColor srgbColor(double red, double green, double blue) {
    return SRGBColor{red, green, blue, 1};
}

constexpr FontToken customFont(std::string_view name, double size, RelativeTextStyle relativeTo) {
    return FontToken{name, size, relativeTo, false, FontWeight::regular};
}

constexpr FontToken monospacedSystemFont(FontWeight weight, double size) {
    return FontToken{{}, size, std::nullopt, true, weight};
}

namespace Colors {
inline constexpr SRGBColor flame = srgbColor(1.0, 0.35, 0.12);
inline constexpr SRGBColor ember = srgbColor(1.0, 0.7, 0.22);
inline constexpr SRGBColor lime = srgbColor(0.69, 0.84, 0.15);
inline constexpr SRGBColor bandNormal = srgbColor(73 / 255.0, 229 / 255.0, 126 / 255.0);
inline constexpr SRGBColor bandFair = srgbColor(255 / 255.0, 187 / 255.0, 79 / 255.0);
inline constexpr SRGBColor bandSerious = srgbColor(254 / 255.0, 99 / 255.0, 97 / 255.0);
inline constexpr SRGBColor bandCritical = srgbColor(254 / 255.0, 94 / 255.0, 124 / 255.0);
// The status item's colours; the same sRGB values as the bands above.
inline constexpr SRGBColor bandNormalNS = srgbColor(73 / 255.0, 229 / 255.0, 126 / 255.0);
inline constexpr SRGBColor bandFairNS = srgbColor(255 / 255.0, 187 / 255.0, 79 / 255.0);
inline constexpr SRGBColor bandSeriousNS = srgbColor(254 / 255.0, 99 / 255.0, 97 / 255.0);
inline constexpr SRGBColor bandCriticalNS = srgbColor(254 / 255.0, 94 / 255.0, 124 / 255.0);
inline constexpr SRGBColor graphite = srgbColor(0.2, 0.2, 0.2);
inline constexpr SRGBColor charcoal = srgbColor(0.15, 0.15, 0.15);
inline constexpr SRGBColor slate = srgbColor(0.36, 0.36, 0.36);
inline constexpr SRGBColor knob = srgbColor(0.94, 0.94, 0.92);
inline constexpr SystemColor separator{SystemColorRole::separator, 0.72};
inline constexpr SystemColor systemRed{SystemColorRole::red, 1};
inline constexpr SystemColor systemYellow{SystemColorRole::yellow, 1};
inline constexpr SystemColor systemOrange{SystemColorRole::orange, 1};
inline constexpr SystemColor secondary{SystemColorRole::secondary, 1};

// The tokens' hex codes as text; no view reads them.
inline constexpr std::string_view flameHex = "#FF5A1F";
inline constexpr std::string_view emberHex = "#FFB238";
inline constexpr std::string_view limeHex = "#B0D527";
inline constexpr std::string_view bandNormalHex = "#49E57E";
inline constexpr std::string_view bandFairHex = "#FFBB4F";
inline constexpr std::string_view bandSeriousHex = "#FE6361";
inline constexpr std::string_view bandCriticalHex = "#FE5E7C";
} // namespace Colors

namespace Fonts {
inline constexpr std::string_view family = "Inter";
inline constexpr std::string_view regular = "Inter-Regular";
inline constexpr std::string_view medium = "Inter-Medium";
inline constexpr std::string_view semiBold = "Inter-SemiBold";
inline constexpr std::string_view bold = "Inter-Bold";
} // namespace Fonts

namespace Typography {
inline constexpr FontToken body = customFont(Fonts::regular, 13, RelativeTextStyle::body);
inline constexpr FontToken caption = customFont(Fonts::medium, 11, RelativeTextStyle::caption);
inline constexpr FontToken subheadline = customFont(Fonts::semiBold, 12, RelativeTextStyle::subheadline);
inline constexpr FontToken headline = customFont(Fonts::bold, 15, RelativeTextStyle::headline);
inline constexpr FontToken monoSmall = monospacedSystemFont(FontWeight::medium, 12);
inline constexpr FontToken monoLarge = monospacedSystemFont(FontWeight::semibold, 24);
} // namespace Typography

namespace Spacing {
inline constexpr double xxs = 2;
inline constexpr double xs = 4;
inline constexpr double sm = 8;
inline constexpr double md = 12;
inline constexpr double lg = 16;
inline constexpr double xl = 24;
} // namespace Spacing

namespace Radius {
inline constexpr double small = 6;
inline constexpr double medium = 8;
inline constexpr double pill = 999; // a fixed value, not half of any height
} // namespace Radius

namespace Controls {
inline constexpr double compactHeight = 30;
inline constexpr double markerSize = 30;
inline constexpr double largeHeight = 40;
} // namespace Controls

namespace Materials {
inline constexpr Material thin = Material::thin;
inline constexpr Material regular = Material::regular;
inline constexpr Material thick = Material::thick;
} // namespace Materials

namespace Motion {
inline constexpr Animation quick{AnimationCurve::easeInOut, 0.16};
inline constexpr Animation standard{AnimationCurve::easeInOut, 0.24};
inline constexpr Animation slow{AnimationCurve::easeInOut, 0.36};
} // namespace Motion

namespace Symbols {
inline constexpr std::string_view app = "flame";
inline constexpr std::string_view settings = "slider.horizontal.3";
inline constexpr std::string_view temperature = "thermometer.medium";
inline constexpr std::string_view bandNormal = "checkmark.circle";
inline constexpr std::string_view bandFair = "flame";
inline constexpr std::string_view bandSerious = "speedometer";
inline constexpr std::string_view bandCritical = "exclamationmark.octagon";
inline constexpr std::string_view updates = "arrow.triangle.2.circlepath";
inline constexpr std::string_view dock = "dock.rectangle";
} // namespace Symbols

} // namespace Theme

} // namespace torrivane
