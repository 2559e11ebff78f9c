/*
 * Paints a button as one run of underlined text; the font set in the constructor both measures it
 * in sizeHint and draws it in paintEvent.
 */
#include "settings/LinkButton.h"

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"

namespace torrivane {

LinkButton::LinkButton(const QString& title, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    QFont underlined = font;
    underlined.setUnderline(true);
    setFont(underlined);
    // A fixed policy holds the button at sizeHint in a layout, so the clickable area stays as
    // small as the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(QtTheme::color(Theme::Colors::flame));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace torrivane
