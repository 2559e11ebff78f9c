/*
 * Draws an application's icon on a rounded tile in a fixed square widget, with a symbol in its
 * place when there is no icon. The painting step takes all it needs as arguments, so it can fill
 * any rectangle of a painter, and it asks the lookup again at every paint.
 */
#include "settings/AppBundleIconView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SymbolView.h"

namespace torrivane {

QIcon themeApplicationIcon(const std::string& bundleIdentifier) {
    if (bundleIdentifier.empty()) {
        return {};
    }
    return QIcon::fromTheme(QString::fromStdString(bundleIdentifier));
}

AppBundleIconView::AppBundleIconView(std::optional<std::string> bundleIdentifier, double size,
                                     ApplicationIconLookup lookup, QWidget* parent)
    : QWidget(parent), bundleIdentifier_(std::move(bundleIdentifier)), size_(size), lookup_(std::move(lookup)) {
    // The hint is computed from `size_`, which must therefore be set before this call.
    setFixedSize(sizeHint());
}

double AppBundleIconView::cornerRadius(double size) {
    // A side of 20 gives a radius of 4.4; from about 23 upwards it stays at 5.
    return std::min(size * 0.22, 5.0);
}

QSize AppBundleIconView::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 18.5 gives a side of 19.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void AppBundleIconView::paint(QPainter& painter, const QRectF& rect, const std::optional<std::string>& bundleIdentifier,
                              const ApplicationIconLookup& lookup, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = cornerRadius(rect.width());
    QPainterPath tile;
    tile.addRoundedRect(rect, radius, radius);
    painter.fillPath(tile, QtTheme::materialColor(Theme::Materials::thin, dark));

    QIcon icon;
    // Without an identifier or a lookup the icon stays null, which leads to the symbol.
    if (bundleIdentifier && lookup) {
        icon = lookup(*bundleIdentifier);
    }
    if (!icon.isNull()) {
        // Rounded down so that the icon is no wider than its tile: 18.5 gives 18.
        const int side = int(std::floor(rect.width()));
        icon.paint(&painter, QRect(int(rect.x()), int(rect.y()), side, side), Qt::AlignCenter);
    } else {
        painter.setPen(QtTheme::secondaryText(dark));
        painter.setFont(QtTheme::symbolFont(symbolPixelSize(rect.width() * 0.56)));
        painter.drawText(rect, Qt::AlignCenter, QtTheme::symbolText("app"));
    }
    painter.restore();
}

void AppBundleIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, size_, size_), bundleIdentifier_, lookup_, QtTheme::isDark(palette()));
}

} // namespace torrivane
