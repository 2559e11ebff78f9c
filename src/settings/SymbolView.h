#pragma once

#include <string>
#include <string_view>

#include <QWidget>

#include "settings/ThemeColor.h"

namespace torrivane {

// One symbol glyph at a point size, centred in a frame of a fixed width (0:
// as wide as the glyph); its height is the glyph's.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string_view symbolName, double pointSize, ThemeColor color, int frameWidth = 0,
               QWidget* parent = nullptr);

    const std::string& symbolName() const { return symbolName_; }
    void setSymbolName(std::string_view symbolName);
    void setColor(ThemeColor color);
    const ThemeColor& color() const { return color_; }
    // Moves the glyph within its frame without changing the frame.
    void setGlyphOffset(QPoint offset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbolName_;
    ThemeColor color_;
    int frameWidth_;
    QPoint glyphOffset_;
};

// The glyph's pixel size for a symbol set at `pointSize`: the symbol font
// draws its glyphs inside a padded square, so it is set a little larger to
// match the cap height of the text beside it.
double symbolPixelSize(double pointSize);

} // namespace torrivane
