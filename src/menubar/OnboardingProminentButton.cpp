/*
 * Draws a filled, rounded button whose label is an optional symbol and a title, and shrinks it
 * slightly while it is pressed. The style struct turns the size into font, padding, height and
 * corner radius, which the size hint and the painting share. A press or release sets a new target
 * scale and starts the animation, whose callback updates the scale and asks for a repaint. Only
 * the drawing is scaled; the widget's geometry and click area stay the same.
 */
#include "menubar/OnboardingProminentButton.h"

#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/SymbolView.h"

namespace torrivane {
namespace {

constexpr int symbolSpacing = 6;

} // namespace

// Must return a font sized in pixels: sizeHint and paintEvent read pixelSize(), which is -1 for a
// font sized in points.
QFont OnboardingProminentButtonStyle::labelFont() const {
    return QtTheme::interFont(Theme::Fonts::bold, size == Size::large ? 14 : 12);
}

int OnboardingProminentButtonStyle::horizontalPadding() const {
    return size == Size::large ? 24 : 16;
}

int OnboardingProminentButtonStyle::minimumHeight() const {
    return int(size == Size::large ? Theme::Controls::largeHeight : Theme::Controls::compactHeight);
}

double OnboardingProminentButtonStyle::cornerRadius() const {
    return size == Size::large ? Theme::Radius::medium : Theme::Radius::small;
}

OnboardingProminentButton::OnboardingProminentButton(const QString& title, std::string_view symbolName,
                                                     OnboardingProminentButtonStyle::Size size, Scheduler& scheduler,
                                                     QWidget* parent)
    : QAbstractButton(parent), style_{size}, symbolName_(symbolName),
      animation(scheduler, Theme::Motion::quick, [this](double progress) {
          // Linear between the two ends: from 1 to 0.985, a progress of 0.5 gives 0.9925.
          scale_ = scaleFrom + (scaleTarget - scaleFrom) * progress;
          update();
      }) {
    setText(title);
    setAccessibleName(title);
    setFont(style_.labelFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
    connect(this, &QAbstractButton::pressed, this, [this] { pressedChanged(true); });
    // Qt also emits released when the pointer is dragged off the held button, so it grows back
    // then and shrinks again on return.
    connect(this, &QAbstractButton::released, this, [this] { pressedChanged(false); });
}

void OnboardingProminentButton::pressedChanged(bool pressed) {
    // Starts from the scale drawn now, not from a fixed end. A release at 0.9925 grows from there
    // to 1 without a jump.
    scaleFrom = scale_;
    scaleTarget = pressed ? OnboardingProminentButtonStyle::pressedScale : 1.0;
    animation.start();
}

QSize OnboardingProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * style_.horizontalPadding();
    if (!symbolName_.empty()) {
        width += int(symbolPixelSize(font().pixelSize())) + symbolSpacing;
    }
    return {width, std::max(style_.minimumHeight(), metrics.height())};
}

QSize OnboardingProminentButton::minimumSizeHint() const {
    // The same as the hint, so that a layout does not squeeze the label below its full width.
    return sizeHint();
}

void OnboardingProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the button shrink evenly on all sides instead
    // of towards its top left corner.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);

    QColor fill = QtTheme::color(Theme::Colors::flame);
    // The dimming applies to the fill alone; the label stays fully white.
    fill.setAlphaF(float(isEnabled() ? 1.0 : OnboardingProminentButtonStyle::disabledFillOpacity));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), style_.cornerRadius(), style_.cornerRadius());
    painter.fillPath(shape, fill);

    // The label: symbol and title side by side, centred.
    const QFont symbolFont = QtTheme::symbolFont(symbolPixelSize(font().pixelSize()));
    const QString glyph = QtTheme::symbolText(symbolName_);
    // Without a glyph the gap goes too, so the title is centred by itself.
    const int symbolWidth = glyph.isEmpty() ? 0 : symbolFont.pixelSize() + symbolSpacing;
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // For a width of 344, a symbolWidth of 22 and a textWidth of 122, the symbol starts at 100 and
    // the title at 122.
    const int left = (width() - symbolWidth - textWidth) / 2;
    painter.setPen(Qt::white);
    if (!glyph.isEmpty()) {
        painter.setFont(symbolFont);
        painter.drawText(QRect(left, 0, symbolFont.pixelSize(), height()), Qt::AlignCenter, glyph);
    }
    painter.setFont(font());
    painter.drawText(QRect(left + symbolWidth, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace torrivane
