#pragma once

#include <QString>
#include <QWidget>

namespace torrivane {

class TextLabel;

// The help popover's body: the message in the caption style, wrapped within
// exactly 210 points and never cut, padded 12 by 8 on the thick material.
class SettingsHelpContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int textWidth = 210;

    explicit SettingsHelpContent(const QString& message, QWidget* parent = nullptr);

    const TextLabel* messageLabel() const { return label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* label;
};

} // namespace torrivane
