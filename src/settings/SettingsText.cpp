/*
 * Lays out and paints wrapped text whose height depends on the width it is given. linesFor does
 * the wrapping for both measuring and painting, so the height a layout reserves matches the lines
 * drawn at that width. Setters that can change the size call updateGeometry to make the parent
 * layout ask again.
 */
#include "settings/SettingsText.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

SettingsText::SettingsText(const QString& text, const QFont& font, ColorForAppearance color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(std::move(color)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not consult heightForWidth for the widget.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsText::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

void SettingsText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void SettingsText::setMaximumLines(int lines) {
    maximumLines_ = lines;
    updateGeometry();
}

void SettingsText::setLetterSpacing(double spacing) {
    font_.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    updateGeometry();
}

void SettingsText::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QFont SettingsText::effectiveFont() const {
    return font_;
}

// Breaks the text at word boundaries, or inside a word that is too long for a line, and trims each
// line. Empty text gives no lines.
QStringList SettingsText::linesFor(double width) const {
    QStringList result;
    if (text_.isEmpty()) {
        return result;
    }
    QTextLayout layout(text_, effectiveFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        result.push_back(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (maximumLines_ > 0 && result.size() > maximumLines_) {
        QString rest = QStringList(result.mid(maximumLines_ - 1)).join(QLatin1Char(' '));
        result = result.mid(0, maximumLines_ - 1);
        result.push_back(QFontMetricsF(effectiveFont()).elidedText(rest, Qt::ElideRight, width));
    }
    return result;
}

QStringList SettingsText::lines() const {
    return linesFor(width());
}

int SettingsText::heightForWidth(int width) const {
    const QFontMetricsF metrics(effectiveFont());
    // Counts at least one line, so empty text still keeps one line's height.
    return int(std::ceil(std::max<qsizetype>(1, linesFor(width).size()) * metrics.height()));
}

QSize SettingsText::sizeHint() const {
    const QFontMetricsF metrics(effectiveFont());
    // Asks for the whole text on one line; the extra point leaves room so that rounding does not
    // force a wrap.
    const int width = int(std::ceil(metrics.horizontalAdvance(text_))) + 1;
    return QSize(width, heightForWidth(width));
}

QSize SettingsText::minimumSizeHint() const {
    // A least width of 0 lets a layout narrow the text below its hint and wrap it.
    return QSize(0, int(std::ceil(QFontMetricsF(effectiveFont()).height())));
}

void SettingsText::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    painter.setFont(effectiveFont());
    // An empty colour function falls back to the primary text colour.
    painter.setPen(color_ ? color_(QtTheme::isDark(palette())) : QtTheme::primaryText(QtTheme::isDark(palette())));
    const QFontMetricsF metrics(effectiveFont());
    double top = 0;
    for (const QString& line : lines()) {
        painter.drawText(QRectF(0, top, width(), metrics.height()),
                         int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        top += metrics.height();
    }
}

} // namespace torrivane
