/*
 * Shows a question mark that opens and closes a help popover. The button's isPresented_ is the
 * state that counts, and setPresented changes it for clicks on the button. A popover closed in
 * another way reports back through onClosed, which resets the same state. Whoever closes the
 * popover on purpose must clear onClosed first, or presentedChanged(false) would be emitted twice.
 */
#include "settings/SettingsHelpButton.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/SettingsHelpContent.h"
#include "settings/SymbolView.h"
#include "settings/ThemeColor.h"

namespace torrivane {

// A popup window below the button, its arrow on the button's bottom edge,
// holding the help content. Clicking elsewhere closes it.
class SettingsHelpPopover : public QWidget {
public:
    static constexpr int arrowHeight = 7;
    static constexpr int radius = 8;

    SettingsHelpPopover(const QString& message, SettingsHelpButton* anchor)
        : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), anchor_(anchor) {
        // Leaves the area around the arrow and outside the rounded corners see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, arrowHeight, 0, 0);
        content = new SettingsHelpContent(message);
        layout->addWidget(content);
        // Reserves a strip for the arrow above the content: content of 234 by 31 makes a popover
        // of 234 by 38.
        setFixedSize(content->sizeHint() + QSize(0, arrowHeight));
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // QRect::bottom() is the last row inside the rectangle, so one is added. A button 13 by 13
        // at (200, 100) has its centre at x = 206 and its bottom at 112, which puts a popover 234
        // wide at (89, 113).
        move(anchorRect.center().x() - width() / 2, anchorRect.bottom() + 1);
    }

    // Called at most once, when the popover is hidden; empty means nobody is to be told.
    std::function<void()> onClosed;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A press on the button itself closes the popover and is not replayed
        // to the button, so that it does not open it again at once.
        const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        if (anchorRect.contains(event->globalPosition().toPoint())) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
        QWidget::mousePressEvent(event);
    }

    // Hiding is the common end of every way to close, so the report is made here. The callback is
    // emptied before it is called, so a second hide finds nothing to run.
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (auto closed = std::exchange(onClosed, nullptr)) {
            closed();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = isDarkAppearance(*this);
        QPainterPath shape;
        // Half a pixel inwards keeps the one-pixel outline sharp and inside the window; the top
        // also leaves room for the arrow.
        const QRectF body = QRectF(rect()).adjusted(0.5, arrowHeight + 0.5, -0.5, -0.5);
        shape.addRoundedRect(body, radius, radius);
        const double middle = width() / 2.0;
        QPainterPath arrow;
        // The arrow's base lies one pixel inside the body, so the two shapes overlap and united()
        // gives a single outline with no line between them. At a width of 234 the base runs from
        // 110 to 124 and the tip is at 117.
        arrow.moveTo(middle - arrowHeight, body.top() + 1);
        arrow.lineTo(middle, 0.5);
        arrow.lineTo(middle + arrowHeight, body.top() + 1);
        arrow.closeSubpath();
        shape = shape.united(arrow);
        painter.setPen(QPen(QtTheme::color(Theme::Colors::separator, dark), 1));
        painter.setBrush(QtTheme::windowBackground(dark));
        painter.drawPath(shape);
        painter.setClipPath(shape);
    }

private:
    SettingsHelpButton* anchor_;
    SettingsHelpContent* content;
};

SettingsHelpButton::SettingsHelpButton(QString message, QWidget* parent)
    : QAbstractButton(parent), message_(std::move(message)) {
    setFont(QtTheme::symbolFont(symbolPixelSize(10)));
    setToolTip(message_);
    setAccessibleName(QStringLiteral("Help"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::attach(this);
    connect(this, &QAbstractButton::clicked, this, &SettingsHelpButton::toggle);
}

// The popover is a child and is destroyed later, by the base class, when this class's members no
// longer exist. Clearing the callback keeps it from reaching into them.
SettingsHelpButton::~SettingsHelpButton() {
    if (popover_) {
        popover_->onClosed = nullptr;
    }
}

QWidget* SettingsHelpButton::popover() const {
    return popover_.data();
}

QSize SettingsHelpButton::sizeHint() const {
    // The symbol font is set in pixels, so its pixel size can serve directly as the side of the
    // square.
    const int side = font().pixelSize();
    return {side, side};
}

void SettingsHelpButton::toggle() {
    setPresented(!isPresented_);
}

// Asking for the current state does nothing and emits nothing. Otherwise the state is updated
// before the popover is touched, and the signal comes last, so listeners see the final state.
void SettingsHelpButton::setPresented(bool presented) {
    if (presented == isPresented_) {
        return;
    }
    isPresented_ = presented;
    if (presented) {
        popover_ = new SettingsHelpPopover(message_, this);
        // Each opening makes a new popover, and closing deletes it; popover_ is a QPointer and
        // becomes null by itself when that happens.
        popover_->setAttribute(Qt::WA_DeleteOnClose);
        popover_->onClosed = [this] {
            // Closed by a click elsewhere: it is already on its way out.
            isPresented_ = false;
            emit presentedChanged(false);
        };
        popover_->show();
    } else if (popover_) {
        // This close is reported by the signal below, so the popover must not report it as well.
        popover_->onClosed = nullptr;
        popover_->close();
    }
    emit presentedChanged(presented);
}

void SettingsHelpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(ThemeColor::secondary().resolve(*this));
    painter.drawText(rect().translated(0, -1), Qt::AlignCenter, QtTheme::symbolText("questionmark.circle"));
}

} // namespace torrivane
