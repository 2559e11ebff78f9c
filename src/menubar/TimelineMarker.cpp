/*
 * Draws the round marker of a step and animates its spinner with scheduled ticks. updateSpinner
 * alone decides whether the spinner runs: a new marker, showing, hiding and each tick all lead to
 * it, and it compares the marker's kind and the visibility with whether a tick is pending.
 * paintEvent only reads the marker, the active flag and the phase that the ticks advance.
 */
#include "menubar/TimelineMarker.h"

#include <cmath>
#include <numbers>

#include <QPainter>

#include "app/Scheduler.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/ThemeColor.h"

namespace torrivane {
namespace {

constexpr int spokes = 12;
constexpr double spinnerTickSeconds = 1.0 / spokes; // one turn a second

} // namespace

TimelineMarkerView::TimelineMarkerView(TimelineMarker marker, bool isActive, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), marker_(std::move(marker)), isActive_(isActive), scheduler_(scheduler) {
    const int side = int(Theme::Controls::markerSize);
    setFixedSize(side, side);
}

TimelineMarkerView::~TimelineMarkerView() {
    // The tick's callback captures this, so none may be left pending after destruction.
    if (spinnerTick) {
        scheduler_.cancel(*spinnerTick);
    }
}

QSize TimelineMarkerView::sizeHint() const {
    const int side = int(Theme::Controls::markerSize);
    return {side, side};
}

void TimelineMarkerView::setMarker(TimelineMarker marker) {
    if (marker == marker_) {
        return;
    }
    marker_ = std::move(marker);
    // The new marker may enter or leave the checking kind, which starts or stops the ticks.
    updateSpinner();
    update();
    if (parentWidget()) {
        parentWidget()->update(); // the glow behind
    }
}

void TimelineMarkerView::setActive(bool isActive) {
    isActive_ = isActive;
    update();
}

void TimelineMarkerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinner();
}

void TimelineMarkerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Qt sends the hide event after the widget is hidden, so isVisible() is already false here and
    // the pending tick is cancelled.
    updateSpinner();
}

void TimelineMarkerView::updateSpinner() {
    const bool turns = marker_.kind() == TimelineMarker::Kind::checking && isVisible();
    // Nothing happens when the pending tick already matches the wanted state, so repeated calls
    // never start a second chain.
    if (turns && !spinnerTick) {
        scheduleSpinnerTick();
    } else if (!turns && spinnerTick) {
        scheduler_.cancel(*spinnerTick);
        spinnerTick.reset();
    }
}

void TimelineMarkerView::scheduleSpinnerTick() {
    spinnerTick = scheduler_.schedule(seconds(spinnerTickSeconds), [this] {
        // Has to be cleared before updateSpinner runs: with the old id still set, it would take a
        // tick to be pending and the spinner would stop after one step.
        spinnerTick.reset();
        spinnerPhase_ = (spinnerPhase_ + 1) % spokes;
        update();
        updateSpinner();
    });
}

void TimelineMarkerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = isDarkAppearance(*this);
    const QRectF disc = QRectF(rect());
    QColor fill;
    QColor ink = Qt::black;
    QString glyph;
    // Meant for the check mark and the cross; the number case replaces it with a text font.
    QFont font = QtTheme::symbolFont(13 * 1.3);
    switch (marker_.kind()) {
    case TimelineMarker::Kind::number:
        fill = isActive_ ? QtTheme::color(Theme::Colors::flame) : QtTheme::color(Theme::Colors::graphite);
        ink = isActive_ ? QColor(Qt::black) : QtTheme::secondaryText(dark);
        glyph = QString::fromStdString(marker_.text());
        font = QtTheme::interFont(Theme::Fonts::bold, 12);
        break;
    case TimelineMarker::Kind::checking:
        fill = QtTheme::color(Theme::Colors::flame);
        fill.setAlphaF(0.18f);
        break;
    case TimelineMarker::Kind::complete:
        fill = QtTheme::color(Theme::Colors::lime);
        glyph = QtTheme::symbolText("checkmark");
        break;
    case TimelineMarker::Kind::failed:
        fill = QtTheme::color(Theme::Colors::systemRed, dark);
        glyph = QtTheme::symbolText("xmark");
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    if (marker_.kind() == TimelineMarker::Kind::checking) {
        // A small indeterminate spinner: twelve spokes, the newest darkest.
        const QPointF centre = disc.center();
        const QColor spoke = QtTheme::primaryText(dark);
        for (int index = 0; index < spokes; ++index) {
            // Counts the ticks since the phase was at this spoke. Adding the spoke count keeps the
            // remainder from going negative: phase 2 and index 5 give (2 - 5 + 12) % 12 = 9.
            const int age = (spinnerPhase_ - index + spokes) % spokes;
            QColor color = spoke;
            // The newest spoke, at age 0, keeps its full opacity, and the oldest, at age 11, falls
            // to a quarter of it.
            color.setAlphaF(float(spoke.alphaF() * (1.0 - 0.75 * age / double(spokes - 1))));
            // The quarter turn taken off puts spoke 0 at the top. Because y grows downwards,
            // higher indexes follow clockwise.
            const double angle = 2 * std::numbers::pi * index / spokes - std::numbers::pi / 2;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + direction * 3.5, centre + direction * 7.0);
        }
        // The checking marker has no glyph, so the text drawing below is skipped.
        return;
    }
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(disc, Qt::AlignCenter, glyph);
}

} // namespace torrivane
