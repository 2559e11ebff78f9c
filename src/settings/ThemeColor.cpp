/*
 * Turns a stored colour choice into a concrete QColor for the light or dark appearance, which the
 * widget overload reads from the widget's palette.
 */
#include "settings/ThemeColor.h"

#include <QWidget>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

QColor ThemeColor::resolve(bool dark) const {
    // std::visit needs an overload for each alternative of the variant, so a new alternative needs
    // one here. Labels and system colours depend on the appearance; SRGB tokens and fixed colours
    // ignore it.
    struct Resolver {
        bool dark;
        QColor operator()(Label label) const {
            return label == Label::primary ? QtTheme::primaryText(dark) : QtTheme::secondaryText(dark);
        }
        QColor operator()(const SRGBColor& token) const { return QtTheme::color(token); }
        QColor operator()(const SystemColor& token) const { return QtTheme::color(token, dark); }
        QColor operator()(const QColor& color) const { return color; }
    };
    return std::visit(Resolver{dark}, value);
}

QColor ThemeColor::resolve(const QWidget& widget) const {
    return resolve(isDarkAppearance(widget));
}

bool isDarkAppearance(const QWidget& widget) {
    return QtTheme::isDark(widget.palette());
}

} // namespace torrivane
