/*
 * Paints a one-pixel line in two layers across whatever width the layout gives it.
 */
#include "settings/SettingsDivider.h"

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/ThemeColor.h"

namespace torrivane {

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Looked up at every paint, so a repaint after a change between light and dark picks up the
    // new colours.
    const bool dark = isDarkAppearance(*this);
    // The standard divider, with the separator token laid over it.
    painter.fillRect(rect(), QtTheme::color(SystemColor{SystemColorRole::separator, 1}, dark));
    painter.fillRect(rect(), QtTheme::color(Theme::Colors::separator, dark));
}

} // namespace torrivane
