/*
 * Draws a fixed-size drop-down button by hand and keeps a QMenu whose entries mirror modes_ and
 * selection_. A click reaches openMenu, which sets the check marks again and pops the menu up;
 * triggering an entry stores its mode, repaints the button and emits chosenByUser. setModes and
 * setSelection change the same state from outside without emitting.
 */
#include "settings/MenuBarInfoPicker.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/SymbolView.h"
#include "settings/ThemeColor.h"

namespace torrivane {

namespace {

constexpr int pickerHeight = 22;
constexpr double symbolColumn = 16;

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The mode's symbol as a menu icon.
QIcon symbolIcon(std::string_view name, const QColor& color) {
    // 32 device pixels at a ratio of 2 make a 16 by 16 logical icon, hence the 16-unit square the
    // text is centred in. The ratio has to be set before the painter opens on the pixmap.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(color);
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(11)));
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QtTheme::symbolText(name));
    return QIcon(pixmap);
}

} // namespace

MenuBarInfoPicker::MenuBarInfoPicker(std::vector<MenuBarInfoMode> modes, MenuBarInfoMode selection, QWidget* parent)
    : QAbstractButton(parent), modes_(std::move(modes)), selection_(selection), menu_(new QMenu(this)) {
    setFixedSize(pickerWidth, pickerHeight);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Menu Bar Info"));
    PointingHandCursor::attach(this);
    rebuildMenu();
    connect(this, &QAbstractButton::clicked, this, &MenuBarInfoPicker::openMenu);
}

std::string_view MenuBarInfoPicker::symbolName(MenuBarInfoMode mode) {
    switch (mode) {
    case MenuBarInfoMode::none:
        return "flame";
    case MenuBarInfoMode::temperature:
        return "thermometer.medium";
    case MenuBarInfoMode::thermalStatus:
    case MenuBarInfoMode::thermalScore:
    case MenuBarInfoMode::compactAlertOnly:
        return "speedometer";
    }
    return "speedometer";
}

void MenuBarInfoPicker::setModes(std::vector<MenuBarInfoMode> modes) {
    // Rebuilding deletes the existing actions, so an equal list leaves them alone. selection_ is
    // not adjusted to a new list: if its mode is no longer offered, the button still shows it and
    // no entry is checked.
    if (modes == modes_) {
        return;
    }
    modes_ = std::move(modes);
    rebuildMenu();
}

void MenuBarInfoPicker::setSelection(MenuBarInfoMode mode) {
    selection_ = mode;
    // Each action carries its mode as an int, so no index into modes_ is needed. setChecked raises
    // toggled, not triggered, so nothing is emitted from here.
    for (QAction* action : menu_->actions()) {
        action->setChecked(action->data().toInt() == int(mode));
    }
    update();
}

void MenuBarInfoPicker::rebuildMenu() {
    // Deletes the actions the menu owns, and their connections go with them.
    menu_->clear();
    for (MenuBarInfoMode mode : modes_) {
        QAction* action = menu_->addAction(symbolIcon(symbolName(mode), QtTheme::primaryText(isDarkAppearance(*this))),
                                           qt(title(mode)));
        action->setData(int(mode));
        action->setCheckable(true);
        action->setChecked(mode == selection_);
        connect(action, &QAction::triggered, this, [this, mode] {
            selection_ = mode;
            update();
            emit chosenByUser(mode);
        });
    }
}

void MenuBarInfoPicker::openMenu() {
    // Triggering a checkable entry flips its mark, even on the mode already chosen: picking
    // temperature twice would leave it unchecked while selection_ is still temperature. Setting
    // the marks again before opening corrects that.
    setSelection(selection_);
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

QSize MenuBarInfoPicker::sizeHint() const {
    return QSize(pickerWidth, pickerHeight);
}

void MenuBarInfoPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(*this);
    // The half-unit inset puts the 1-wide outline on pixel centres and keeps it inside the widget:
    // 156 by 22 becomes 155 by 21, starting at 0.5.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::Radius::small, Theme::Radius::small);
    painter.fillPath(shape, QtTheme::materialColor(Theme::Materials::thin, dark));
    painter.setPen(QPen(QtTheme::color(Theme::Colors::separator, dark), 1));
    painter.drawPath(shape);

    painter.setPen(QtTheme::primaryText(dark));
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(11)));
    painter.drawText(QRectF(6, 0, symbolColumn, height()), Qt::AlignCenter,
                     QtTheme::symbolText(symbolName(selection_)));
    painter.setFont(QtTheme::font(Theme::Typography::caption));
    // The title starts at 6 + 16 + 4 = 26 and is 156 - 48 = 108 wide, so it ends at 134, just
    // where the chevron's box begins (156 - 22).
    painter.drawText(QRectF(6 + symbolColumn + 4, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     qt(title(selection_)));
    painter.setPen(QtTheme::secondaryText(dark));
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(11)));
    painter.drawText(QRectF(width() - 22, 0, 16, height()), Qt::AlignCenter, QtTheme::symbolText("chevron.down"));
}

} // namespace torrivane
