/*
 * Paints a message beside a light bulb in a rounded box and lets a coloured arc circle its border.
 * showEvent notes the start time and begins a chain of scheduled frames, each of which asks for a
 * repaint and schedules the next; hiding or destroying the view cancels the pending one. The arc's
 * angle comes from the scheduler's clock and not from a count of frames, so late frames do not
 * slow the turn.
 */
#include "menubar/ThermalAssistantTipView.h"

#include <cmath>
#include <numbers>

#include <QConicalGradient>
#include <QFontMetrics>
#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/SeparatorBorder.h"

namespace torrivane {
namespace {

constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 5;
constexpr int glyphWidth = 12;
constexpr int glyphHeight = 14;
constexpr int glyphTopPadding = 1;
constexpr int spacing = 4;

// Where the arc lies along one turn, clockwise from the start angle.
struct Stop {
    double position;
    double opacity;
};
// The arc is brightest at 0.76 and fades to nothing at 0.62 and 0.90, so it covers 28 percent of
// the turn. Both ends are transparent, which leaves no visible seam at the start angle.
constexpr Stop arcStops[] = {{0, 0}, {0.62, 0}, {0.70, 0.18}, {0.76, 0.78}, {0.82, 0.18}, {0.90, 0}, {1.0, 0}};

QFont messageFont() {
    return QtTheme::font(Theme::Typography::caption);
}

} // namespace

ThermalAssistantTipView::ThermalAssistantTipView(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ThermalAssistantTipView::~ThermalAssistantTipView() {
    // The pending frame's callback captures this, so it must be cancelled before the view is gone.
    stopTurning();
}

void ThermalAssistantTipView::setMessage(const QString& message) {
    if (message == message_) {
        return;
    }
    message_ = message;
    // A new text may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

void ThermalAssistantTipView::setAccentColor(const QColor& color) {
    accentColor_ = color;
    update();
}

double ThermalAssistantTipView::gradientStartAngle() const {
    if (!turnStartedAt_) {
        return 0;
    }
    // A clock reading earlier than the start counts as no time passed.
    const double elapsed = std::max(0.0, (scheduler_.now() - *turnStartedAt_).count());
    const double turns = elapsed / turnSeconds;
    // Only the fraction of the turn counts: after 6 s, 6 / 4.8 is 1.25 turns, which leaves 0.25
    // and gives π/2.
    return (turns - std::floor(turns)) * 2 * std::numbers::pi;
}

int ThermalAssistantTipView::messageWidth(int width) const {
    // A width of 226 leaves 226 - 14 - 12 - 4 = 196 for the text. The minimum of 1 keeps the
    // wrapping rectangle valid in a very narrow view.
    return std::max(1, width - 2 * horizontalPadding - glyphWidth - spacing);
}

int ThermalAssistantTipView::heightForWidth(int width) const {
    const QRect bounds =
        QFontMetrics(messageFont()).boundingRect(QRect(0, 0, messageWidth(width), 100000), Qt::TextWordWrap, message_);
    // A short message still leaves room for the glyph: at least 10 + 15 = 25 in all.
    return 2 * verticalPadding + std::max(glyphHeight + glyphTopPadding, bounds.height());
}

QSize ThermalAssistantTipView::sizeHint() const {
    return {226, heightForWidth(226)};
}

void ThermalAssistantTipView::showEvent(QShowEvent*) {
    // A tip that comes on screen starts its turn again from angle 0.
    turnStartedAt_ = scheduler_.now();
    // With a frame already pending, only the start time changes; a second chain would double the
    // repaints.
    if (!frame_) {
        scheduleFrame();
    }
}

void ThermalAssistantTipView::hideEvent(QHideEvent*) {
    stopTurning();
}

void ThermalAssistantTipView::scheduleFrame() {
    frame_ = scheduler_.schedule(seconds(1 / framesPerSecond), [this] {
        // This frame has fired, so its id is dropped before scheduleFrame stores the next one.
        frame_.reset();
        update();
        scheduleFrame();
    });
}

void ThermalAssistantTipView::stopTurning() {
    if (frame_) {
        scheduler_.cancel(*frame_);
        frame_.reset();
    }
}

void ThermalAssistantTipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = QtTheme::isDark(palette());
    const QRectF box = QRectF(rect());
    const QPainterPath shape = roundedRectanglePath(box, Theme::Radius::medium);
    painter.fillPath(shape, QtTheme::materialColor(Material::thin, dark));

    painter.setFont(QtTheme::symbolFont(12));
    painter.setPen(QtTheme::primaryText(dark));
    painter.drawText(QRect(horizontalPadding, verticalPadding + glyphTopPadding, glyphWidth, glyphHeight),
                     Qt::AlignHCenter | Qt::AlignTop, QtTheme::symbolText("lightbulb"));
    painter.setFont(messageFont());
    painter.setPen(QtTheme::secondaryText(dark));
    const int textLeft = horizontalPadding + glyphWidth + spacing;
    painter.drawText(QRect(textLeft, verticalPadding, messageWidth(width()), height() - 2 * verticalPadding),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message_);

    // The inset of half a pixel keeps the 0.9 wide stroke inside the widget, where it is not
    // clipped.
    const QRectF edge = box.adjusted(0.5, 0.5, -0.5, -0.5);
    paintSeparatorBorder(painter, edge, Theme::Radius::medium, Theme::Colors::separator.opacity * 0.55, 0.6, dark);

    // The arc runs clockwise from the start angle; Qt's conical gradient runs
    // counter-clockwise, so positions and angle are mirrored.
    QConicalGradient gradient(box.center(), -gradientStartAngle() * 180 / std::numbers::pi);
    for (const auto& stop : arcStops) {
        // Until a valid accent colour is set, the arc uses the flame colour.
        QColor color = accentColor_.isValid() ? accentColor_ : QtTheme::color(Theme::Colors::flame);
        color.setAlphaF(float(stop.opacity));
        // Mirrored, the brightest stop moves from 0.76 to 0.24.
        gradient.setColorAt(1 - stop.position, color);
    }
    painter.setPen(QPen(QBrush(gradient), 0.9));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRectanglePath(edge, Theme::Radius::medium));
}

} // namespace torrivane
