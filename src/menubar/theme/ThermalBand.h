#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "base/RawValue.h"
#include "menubar/theme/Theme.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// The presentation form of a thermal level.
enum class ThermalBand { normal, fair, serious, critical };

// The bands have no raw values of their own: the table holds each band's case
// index, which is also the raw value of its thermal level.
template <> struct RawValueTable<ThermalBand> {
    static constexpr auto entries = std::to_array<std::pair<ThermalBand, int>>({
        {ThermalBand::normal, 0},
        {ThermalBand::fair, 1},
        {ThermalBand::serious, 2},
        {ThermalBand::critical, 3},
    });
};

// The band at the level's index.
ThermalBand thermalBand(ThermalLevel level);

std::string_view title(ThermalBand band);
std::string_view symbolName(ThermalBand band);
// The status item's colour of the band.
SRGBColor nsColor(ThermalBand band);

} // namespace torrivane
