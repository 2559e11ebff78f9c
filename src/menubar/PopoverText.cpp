/*
 * Draws the popover's texts and its thin dividers. A text is either one line, cut with an ellipsis
 * where space is short, or wrapped, with a height that follows its width. Measuring and painting
 * use the same stored font, so the sizes given to the layout match what is drawn. A new text
 * triggers a new layout, while a new colour needs just a repaint.
 */
#include "menubar/PopoverText.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

PopoverText::PopoverText(QFont font, Color color, bool wraps, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(color), wraps_(wraps) {
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Layouts ask for heightForWidth only when the policy carries this flag, so without it wrapped
    // text would not get its extra lines.
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    setFont(font_);
}

void PopoverText::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

void PopoverText::setColor(Color color) {
    color_ = color;
    // currentColor prefers a valid custom colour, so it has to be dropped for the new one to show.
    customColor_ = QColor();
    update();
}

// Overrides the named colour until setColor is called; an invalid QColor also brings the named
// colour back.
void PopoverText::setCustomColor(const QColor& color) {
    customColor_ = color;
    update();
}

QSize PopoverText::sizeHint() const {
    // Fractional metrics: an advance of 57.2 becomes 58, plus one spare pixel, 59.
    const QFontMetricsF metrics(font_);
    // Rounded up, so that the line fits without its ellipsis.
    return {int(std::ceil(metrics.horizontalAdvance(text_))) + 1, QFontMetrics(font_).height()};
}

QSize PopoverText::minimumSizeHint() const {
    const QFontMetrics metrics(font_);
    // A single line may shrink to its ellipsis; wrapped text to one word.
    return {wraps_ ? 0 : metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

int PopoverText::heightForWidth(int width) const {
    if (!wraps_) {
        return QFontMetrics(font_).height();
    }
    // The large height leaves the wrapped text room to grow, and the width is kept at 1 or more
    // for a layout that asks with 0.
    const QRect bounds =
        QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text_);
    // Empty text still takes up one line.
    return std::max(bounds.height(), QFontMetrics(font_).height());
}

QColor PopoverText::currentColor() const {
    if (customColor_.isValid()) {
        return customColor_;
    }
    const bool dark = QtTheme::isDark(palette());
    switch (color_) {
    case Color::primary:
        return QtTheme::primaryText(dark);
    case Color::secondary:
        return QtTheme::secondaryText(dark);
    case Color::white:
        return Qt::white;
    }
    // Reached only if color_ holds a value outside the enum.
    return QtTheme::primaryText(dark);
}

void PopoverText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(currentColor());
    if (wraps_) {
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
        return;
    }
    // Cut at each paint to the current width; text_ stays whole, so the full line returns when
    // there is room.
    const QString shown = QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

PopoverDivider::PopoverDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopoverDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = QtTheme::isDark(palette());
    // The standard divider with the separator token laid over it.
    painter.fillRect(rect(), QtTheme::color(SystemColor{SystemColorRole::separator, 1}, dark));
    painter.fillRect(rect(), QtTheme::color(Theme::Colors::separator, dark));
}

} // namespace torrivane
