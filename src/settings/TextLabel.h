#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "settings/ThemeColor.h"

namespace torrivane {

// A read-only text in one font and colour that wraps at word boundaries onto at
// most `maximumLines` lines (0: as many as it needs) and ends its last line
// with an ellipsis when the text does not fit. One line never wraps: it is cut
// with an ellipsis at the width it is given.
class TextLabel : public QWidget {
    Q_OBJECT

public:
    TextLabel(QString text, QFont font, ThemeColor color, int maximumLines = 1, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    void setColor(ThemeColor color);
    const ThemeColor& color() const { return color_; }
    int maximumLines() const { return maximumLines_; }
    // Horizontal placement of each line; leading by default.
    void setAlignment(Qt::Alignment alignment);

    // Where a single line is cut: at its end by default, or in the middle
    // for a path.
    void setElideMode(Qt::TextElideMode mode);

    // The lines as drawn at a width, the last one elided when the text is cut.
    QStringList lines(int width) const;
    // The width the text takes on one line, uncut.
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int heightForLines(int count) const;

    QString text_;
    ThemeColor color_;
    int maximumLines_;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

} // namespace torrivane
