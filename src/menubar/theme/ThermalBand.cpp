/*
 * Maps a thermal level to its band and each band to its title, symbol name and status item colour.
 * A level with raw value 2, for example, becomes the serious band, titled "Serious" with the
 * "speedometer" symbol.
 */
#include "menubar/theme/ThermalBand.h"

namespace torrivane {

ThermalBand thermalBand(ThermalLevel level) {
    // Every level's raw value is a band index; the fallback is never taken.
    return fromRawValue<ThermalBand>(toRawValue(level)).value_or(ThermalBand::normal);
}

std::string_view title(ThermalBand band) {
    switch (band) {
    case ThermalBand::normal:
        return "Normal";
    case ThermalBand::fair:
        return "Fair";
    case ThermalBand::serious:
        return "Serious";
    case ThermalBand::critical:
        return "Critical";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new band is not handled.
    return "Normal";
}

std::string_view symbolName(ThermalBand band) {
    switch (band) {
    case ThermalBand::normal:
        return Theme::Symbols::bandNormal;
    case ThermalBand::fair:
        return Theme::Symbols::bandFair;
    case ThermalBand::serious:
        return Theme::Symbols::bandSerious;
    case ThermalBand::critical:
        return Theme::Symbols::bandCritical;
    }
    return Theme::Symbols::bandNormal;
}

// A new band needs a case here as well as in title, symbolName and the raw value table.
SRGBColor nsColor(ThermalBand band) {
    switch (band) {
    case ThermalBand::normal:
        return Theme::Colors::bandNormalNS;
    case ThermalBand::fair:
        return Theme::Colors::bandFairNS;
    case ThermalBand::serious:
        return Theme::Colors::bandSeriousNS;
    case ThermalBand::critical:
        return Theme::Colors::bandCriticalNS;
    }
    return Theme::Colors::bandNormalNS;
}

} // namespace torrivane
