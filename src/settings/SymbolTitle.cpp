/*
 * Draws a symbol and a title side by side on one line. sizeHint and paintEvent share the symbol
 * size, the gap and the title font, so a change to one of these must reach both or the title no
 * longer fits its measured width.
 */
#include "settings/SymbolTitle.h"

#include <QFontMetricsF>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

namespace {
constexpr int symbolSize = 14;
constexpr int gap = 6;
} // namespace

SymbolTitle::SymbolTitle(const QString& title, std::string symbolName, QWidget* parent)
    : QWidget(parent), title_(title), symbolName_(std::move(symbolName)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SymbolTitle::sizeHint() const {
    const QFontMetricsF metrics(QtTheme::font(Theme::Typography::subheadline));
    // The advance is rounded up so the title is not clipped: a title 50.3 wide gives 14 + 6 + 51 =
    // 71.
    return QSize(symbolSize + gap + int(std::ceil(metrics.horizontalAdvance(title_))), 16);
}

void SymbolTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = QtTheme::isDark(palette());
    painter.setPen(QtTheme::primaryText(dark));
    painter.setFont(QtTheme::symbolFont(symbolSize));
    painter.drawText(QRectF(0, 0, symbolSize, height()), Qt::AlignCenter, QtTheme::symbolText(symbolName_));
    painter.setFont(QtTheme::font(Theme::Typography::subheadline));
    // The title gets all the width right of the symbol and gap, 51 of those 71.
    painter.drawText(QRectF(symbolSize + gap, 0, width() - symbolSize - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
}

} // namespace torrivane
