#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace torrivane {

// A text of the popover in one font and colour: a single line, cut short
// with an ellipsis when too long, or wrapped, growing downwards.
class PopoverText : public QWidget {
    Q_OBJECT

public:
    enum class Color { primary, secondary, white };

    PopoverText(QFont font, Color color, bool wraps, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(Color color);
    // A colour of its own in place of the role's.
    void setCustomColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor currentColor() const;

    QFont font_;
    Color color_;
    QColor customColor_;
    bool wraps_;
    QString text_;
};

// The popover's dividers: a hairline in the separator colour.
class PopoverDivider : public QWidget {
    Q_OBJECT

public:
    explicit PopoverDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torrivane
