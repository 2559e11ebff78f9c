/*
 * Draws a count as "+n" on a rounded plate and sizes itself to that text. The size policy is
 * fixed, so the size hint decides the badge's dimensions in a layout. Measuring and painting use
 * the same font and text.
 */
#include "settings/ProcessCountBadge.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {
namespace {

constexpr int horizontalPadding = 5;
constexpr double cornerRadius = 5;

QFont badgeFont() {
    return QtTheme::interFont(Theme::Fonts::medium, 9);
}

} // namespace

ProcessCountBadge::ProcessCountBadge(int count, QWidget* parent) : QWidget(parent), count_(count) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(badgeFont());
}

std::optional<int> ProcessCountBadge::countFor(int processCount) {
    // One process, zero or a negative number gives no badge; 2 gives 1 and 5 gives 4.
    if (processCount < 2) {
        return std::nullopt;
    }
    return processCount - 1;
}

void ProcessCountBadge::setCount(int count) {
    count_ = count;
    // The new text may need another width, so the layout is told first; the repaint is requested
    // separately because "+2" to "+3" may leave the size unchanged.
    updateGeometry();
    update();
}

QString ProcessCountBadge::text() const {
    return QStringLiteral("+%1").arg(count_);
}

QSize ProcessCountBadge::sizeHint() const {
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // Rounding up keeps the last glyph from being cut: a text 12.3 wide gives 13 + 10 = 23, while
    // one 8 wide gives 18 and is raised to 20.
    return {std::max(minimumWidth, int(std::ceil(textWidth)) + 2 * horizontalPadding), height};
}

void ProcessCountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF plate = rect();
    // The quaternary label colour is the secondary one at a lower opacity.
    painter.fillPath(roundedRectanglePath(plate, cornerRadius),
                     QtTheme::color(SystemColor{SystemColorRole::secondary, 0.18 * 0.45}, dark));
    paintSeparatorBorder(painter, plate, cornerRadius, 0.35, 0.5, dark);
    painter.setPen(QtTheme::secondaryText(dark));
    painter.drawText(plate, Qt::AlignCenter, text());
}

} // namespace torrivane
