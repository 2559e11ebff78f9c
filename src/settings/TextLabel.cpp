/*
 * Measures and draws a text label, with one routine deciding how the text breaks into lines. The
 * size hint, the height for a width and the painting all go through lines(), so the height asked
 * for matches what is drawn at that width. Line height is the font's height without extra leading,
 * in measuring and painting alike.
 */
#include "settings/TextLabel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace torrivane {

// A negative line limit becomes 0, which means no limit.
TextLabel::TextLabel(QString text, QFont font, ThemeColor color, int maximumLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color), maximumLines_(std::max(maximumLines, 0)) {
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    // A wrapping text's height follows its width, so only a single line is fixed.
    QSizePolicy policy(QSizePolicy::Preferred, maximumLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(maximumLines_ != 1);
    setSizePolicy(policy);
}

// An unchanged text returns early and so causes no new layout. A new one can change the size
// hints, so the layout is told before the repaint.
void TextLabel::setText(QString text) {
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    updateGeometry();
    update();
}

void TextLabel::setColor(ThemeColor color) {
    color_ = color;
    update();
}

// The mode applies to single-line labels; a wrapped text is always cut at its end.
void TextLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

// Only the horizontal part is kept, because paintEvent adds its own vertical centring for each
// line.
void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QStringList TextLabel::lines(int width) const {
    const QFontMetrics metrics(font());
    // A widget without a width yet still gets a usable width of 1.
    width = std::max(width, 1);
    if (maximumLines_ == 1) {
        return {metrics.elidedText(text_, elideMode_, width)};
    }
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width decides how much text the line takes, so it has to come before its
        // start and length are read.
        line.setLineWidth(width);
        // With a limit of 2, the first line is added as wrapped; at the second, one line is
        // already stored, so it takes the whole rest and the loop ends. simplified() turns line
        // breaks in that rest into spaces.
        if (maximumLines_ > 0 && result.size() == maximumLines_ - 1) {
            // The last allowed line takes the rest of the text, cut to the width.
            const QString rest = text_.mid(line.textStart()).simplified();
            result.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at the wrap, which would shift centred or trailing lines.
        result.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // There is at least one line, so an empty label keeps the height of one.
    if (result.isEmpty()) {
        result.append(QString());
    }
    return result;
}

int TextLabel::naturalWidth() const {
    return QFontMetrics(font()).horizontalAdvance(text_);
}

int TextLabel::heightForLines(int count) const {
    return QFontMetrics(font()).height() * std::max(count, 1);
}

QSize TextLabel::sizeHint() const {
    // The spare pixel absorbs rounding, so the text is not cut or wrapped at its own preferred
    // width.
    const int width = naturalWidth() + 1;
    return {width, heightForLines(int(lines(width).size()))};
}

QSize TextLabel::minimumSizeHint() const {
    if (maximumLines_ == 1) {
        // A single line gives way down to its ellipsis.
        return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")), heightForLines(1)};
    }
    return {0, heightForLines(1)};
}

bool TextLabel::hasHeightForWidth() const {
    return maximumLines_ != 1;
}

int TextLabel::heightForWidth(int width) const {
    return heightForLines(int(lines(width).size()));
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.resolve(*this));
    const QFontMetrics metrics(font());
    int top = 0;
    // Lines start at the top; a taller frame than the text needs leaves room below.
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, top, width(), metrics.height()), int(alignment_ | Qt::AlignVCenter), line);
        top += metrics.height();
    }
}

} // namespace torrivane
