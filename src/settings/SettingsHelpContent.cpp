/*
 * Shows the help message at a fixed text width and sizes itself to the wrapped height. The label
 * is placed by hand, without a layout.
 */
#include "settings/SettingsHelpContent.h"

#include <QPainter>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/TextLabel.h"
#include "settings/ThemeColor.h"

namespace torrivane {
namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;

} // namespace

SettingsHelpContent::SettingsHelpContent(const QString& message, QWidget* parent) : QWidget(parent) {
    label = new TextLabel(message, QtTheme::font(Theme::Typography::caption), ThemeColor::primary(), 0, this);
    // The height follows from the width: text that wraps to 30 high gives a widget of 234 by 46
    // with the padding.
    const int textHeight = label->heightForWidth(textWidth);
    label->setGeometry(horizontalPadding, verticalPadding, textWidth, textHeight);
    // The label must exist by now, because sizeHint() measures it.
    setFixedSize(sizeHint());
}

QSize SettingsHelpContent::sizeHint() const {
    return {textWidth + 2 * horizontalPadding, label->heightForWidth(textWidth) + 2 * verticalPadding};
}

// The window background goes first as a base for the material colour laid over it.
void SettingsHelpContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = isDarkAppearance(*this);
    painter.fillRect(rect(), QtTheme::windowBackground(dark));
    painter.fillRect(rect(), QtTheme::materialColor(Theme::Materials::thick, dark));
}

} // namespace torrivane
