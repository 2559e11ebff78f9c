/*
 * Covers its parent with a dimmed layer, centres a card on it and keeps input away from the page
 * beneath. Two event filters do this: one on the parent follows its size, and one on the
 * application, present only while the backdrop is shown, swallows input for widgets under it.
 * Input that lands on the backdrop itself is accepted by its own handlers and goes no further.
 * SettingsModalCard supplies the painted panel and the column that callers fill.
 */
#include "settings/SettingsModalBackdrop.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {

namespace {

// Lists just the events a user causes. Paint, layout, timer and focus events must still reach the
// page, or it would stop drawing and updating beneath the card.
bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

SettingsModalBackdrop::SettingsModalBackdrop(QWidget* card, QWidget* parent) : QWidget(parent), card_(card) {
    // The card must not be null; from here on the backdrop owns it.
    card_->setParent(this);
    card_->setFixedWidth(cardWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    // The alpha is cut to a whole number: 0.28 * 255 = 71.4 becomes 71.
    shadow->setColor(QColor(0, 0, 0, int(0.28 * 255)));
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 12);
    card_->setGraphicsEffect(shadow);
    if (parent) {
        parent->installEventFilter(this);
        // The size comes before placeCard(), which centres by it. placeCard() is also called
        // directly, because a hidden widget gets its resize event only once it is shown.
        setGeometry(parent->rect());
    }
    raise();
    placeCard();
    // Qt does not show a child added to a parent that is already visible. If the parent is still
    // hidden, the backdrop appears together with it.
    if (parent && parent->isVisible()) {
        show();
    }
}

// When a visible backdrop is destroyed, its own hideEvent can no longer be reached from the base
// destructor, so the application filter is removed here.
SettingsModalBackdrop::~SettingsModalBackdrop() {
    if (filtering) {
        qApp->removeEventFilter(this);
    }
}

// True for the parent and for widgets inside it, except the backdrop and what it contains.
// isAncestorOf() stops at window borders, so separate windows, even those opened from the page,
// keep their input.
bool SettingsModalBackdrop::isBeneath(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || widget == this || isAncestorOf(widget) || !parentWidget()) {
        return false;
    }
    return widget == parentWidget() || parentWidget()->isAncestorOf(widget);
}

bool SettingsModalBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Only observed: the parent still handles its own resize.
        return false;
    }
    // Input meant for the page beneath (a key for the focused switch, a
    // click sent straight to a control) goes nowhere while the card is up.
    if (isVisible() && isInputEvent(event->type()) && isBeneath(watched)) {
        event->accept();
        return true;
    }
    return false;
}

void SettingsModalBackdrop::showEvent(QShowEvent*) {
    // The flag pairs each installation with one removal, even if show events repeat.
    if (!filtering) {
        qApp->installEventFilter(this);
        filtering = true;
    }
    // Siblings added since construction may lie on top, so it is raised again. Taking the focus
    // moves keys away from the control that had it.
    raise();
    setFocus(Qt::OtherFocusReason);
}

void SettingsModalBackdrop::hideEvent(QHideEvent*) {
    if (filtering) {
        qApp->removeEventFilter(this);
        filtering = false;
    }
}

void SettingsModalBackdrop::resizeEvent(QResizeEvent*) {
    placeCard();
}

// Wrapped text makes the height depend on the fixed width, so that height is asked for first; a
// card without this dependence uses its size hint. In a backdrop 600 high, a card 200 high starts
// at y = 200.
void SettingsModalBackdrop::placeCard() {
    const int height = card_->hasHeightForWidth() ? card_->heightForWidth(cardWidth) : card_->sizeHint().height();
    card_->setGeometry((width() - cardWidth) / 2, (this->height() - height) / 2, cardWidth, height);
}

void SettingsModalBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(0.24 * 255))));
}

// Accepting stops the event from climbing to the parent, here and in the handlers below. A click
// beside the card therefore has no effect and does not close it.
void SettingsModalBackdrop::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void SettingsModalBackdrop::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void SettingsModalBackdrop::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void SettingsModalBackdrop::wheelEvent(QWheelEvent* event) {
    event->accept();
}
void SettingsModalBackdrop::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void SettingsModalBackdrop::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

// Returning true without moving the focus makes Tab count as handled, so it cannot walk into the
// page beneath.
bool SettingsModalBackdrop::focusNextPrevChild(bool) {
    return true;
}

SettingsModalCard::SettingsModalCard(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(16);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Declares that the height follows from the width, as it does for a column of wrapping labels.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsModalCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = QtTheme::isDark(palette());
    // Half a pixel inwards, so the one-pixel border is not cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    // The material over the window's own background, so the dimming does not show through.
    painter.fillPath(shape, QtTheme::windowBackground(dark));
    painter.fillPath(shape, QtTheme::materialColor(Theme::Materials::regular, dark));
    painter.setPen(QPen(QtTheme::color(Theme::Colors::separator, dark), 1));
    painter.drawPath(shape);
}

} // namespace torrivane
