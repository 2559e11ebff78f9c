#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QWidget>

namespace torrivane {

// A block of text drawn in one font and colour, wrapping onto as many lines
// as it needs (or at most `maximumLines`, the last one cut with an ellipsis);
// its height follows its width.
class SettingsText : public QWidget {
    Q_OBJECT

public:
    // The colour for the light or the dark appearance.
    using ColorForAppearance = std::function<QColor(bool dark)>;

    SettingsText(const QString& text, const QFont& font, ColorForAppearance color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setMaximumLines(int lines);
    void setLetterSpacing(double spacing);
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The lines as they are drawn at the current width.
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont effectiveFont() const;
    QStringList linesFor(double width) const;

    QString text_;
    QFont font_;
    ColorForAppearance color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int maximumLines_ = 0;
    double opacity_ = 1;
};

} // namespace torrivane
