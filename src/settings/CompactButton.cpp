/*
 * Paints a pill-shaped button whose colours follow its role and the current appearance, and runs
 * the given action on a click. The font is set once on the widget, and both the size hint and the
 * painting read it from there, so the measured width fits the drawn text.
 */
#include "settings/CompactButton.h"

#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/ThemeColor.h"

namespace torrivane {
namespace {

constexpr int horizontalPadding = 8;

} // namespace

CompactButton::CompactButton(const QString& title, Role role, bool isDisabled, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent), role_(role) {
    setText(title);
    setFont(QtTheme::font(Theme::Typography::caption));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
    setEnabled(!isDisabled);
    // Calling an empty std::function throws, so a button without an action gets no connection.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize CompactButton::sizeHint() const {
    // A title 50 wide gives a button of 50 + 2 * 8 = 66 by 22.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * horizontalPadding, pillHeight};
}

void CompactButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims the fill and the text alike, on top of the fill's
    // own transparency.
    painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity);
    const bool dark = isDarkAppearance(*this);
    QColor text;
    QColor fill;
    if (role_ == Role::destructive) {
        text = QtTheme::color(Theme::Colors::systemRed, dark);
        fill = QtTheme::color(SystemColor{SystemColorRole::red, 0.16}, dark);
    } else {
        // White is used in the light appearance because the graphite fill is the same in both.
        text = dark ? QtTheme::primaryText(true) : QColor(Qt::white);
        fill = QtTheme::color(Theme::Colors::graphite);
        fill.setAlphaF(0.86f);
    }
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), Theme::Radius::small, Theme::Radius::small);
    painter.fillPath(pill, fill);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

} // namespace torrivane
