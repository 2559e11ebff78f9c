#pragma once

#include <variant>

#include <QColor>

#include "menubar/theme/Theme.h"

class QWidget;

namespace torrivane {

// A colour that views resolve when they draw, so one widget follows the light
// or dark appearance of the palette it is shown with.
class ThemeColor {
public:
    enum class Label { primary, secondary };

    ThemeColor(Label label = Label::primary) : value(label) {}
    ThemeColor(const SRGBColor& token) : value(token) {}
    ThemeColor(const SystemColor& token) : value(token) {}
    static ThemeColor fixed(QColor color) { return ThemeColor(color); }

    static ThemeColor primary() { return Label::primary; }
    static ThemeColor secondary() { return Label::secondary; }

    QColor resolve(bool dark) const;
    // In the appearance of the widget's palette.
    QColor resolve(const QWidget& widget) const;

    bool operator==(const ThemeColor&) const = default;

private:
    explicit ThemeColor(QColor color) : value(color) {}

    std::variant<Label, SRGBColor, SystemColor, QColor> value;
};

// Whether the widget is drawn in the dark appearance.
bool isDarkAppearance(const QWidget& widget);

} // namespace torrivane
