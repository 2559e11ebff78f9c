/*
 * Draws a tab's symbol and title as a fixed-size button and leaves click handling to
 * QAbstractButton. The selection is set from outside through setSelected, and foreground turns it
 * into the one colour that paintEvent uses for both parts.
 */
#include "settings/SettingsTabButton.h"

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PointingHandCursor.h"
#include "settings/SymbolView.h"

namespace torrivane {
namespace {

constexpr QSize symbolFrame{22, 20};
constexpr int titleHeight = 12;
constexpr int spacing = 3;

} // namespace

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
    const QString name = QString::fromUtf8(title(tab).data(), qsizetype(title(tab).size()));
    setText(name);
    setAccessibleName(name);
    setFixedSize(buttonSize);
    // A click on a tab does not take the keyboard focus, and the Tab key passes the button by.
    setFocusPolicy(Qt::NoFocus);
    PointingHandCursor::attach(this);
}

void SettingsTabButton::setSelected(bool selected) {
    isSelected_ = selected;
    update();
}

QColor SettingsTabButton::foreground() const {
    return isSelected_ ? QtTheme::color(Theme::Colors::flame) : QtTheme::secondaryText(QtTheme::isDark(palette()));
}

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(foreground());
    // Centres symbol, gap and title as one block: 20 + 3 + 12 is 35, and (40 - 35) / 2 rounds down
    // to 2, so the symbol starts at 2 and the title at 25.
    const int top = (height() - (symbolFrame.height() + spacing + titleHeight)) / 2;
    painter.setFont(QtTheme::symbolFont(symbolPixelSize(18)));
    painter.drawText(QRect((width() - symbolFrame.width()) / 2, top, symbolFrame.width(), symbolFrame.height()),
                     Qt::AlignCenter, QtTheme::symbolText(symbolName(tab_)));
    painter.setFont(QtTheme::interFont(Theme::Fonts::medium, 10));
    painter.drawText(QRect(0, top + symbolFrame.height() + spacing, width(), titleHeight),
                     Qt::AlignHCenter | Qt::AlignTop, text());
}

} // namespace torrivane
