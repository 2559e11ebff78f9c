#pragma once

#include <QColor>

#include "menubar/theme/ThermalBand.h"
#include "menubar/theme/qt/QtTheme.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// A level's colour in the history views: its band's colour, fully opaque.
inline QColor thermalLevelColor(ThermalLevel level) {
    return QtTheme::bandColor(thermalBand(level));
}

} // namespace torrivane
