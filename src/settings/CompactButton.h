#pragma once

#include <functional>

#include <QAbstractButton>
#include <QString>

namespace torrivane {

// A small pill button in the caption style, 22 points high: white text on
// dark grey in the light appearance (the primary colour in the dark one), or
// red on a light red fill for a destructive action. A disabled one is drawn
// at 62 % opacity, ignores clicks and shows no pointing hand.
class CompactButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Role { normal, destructive };

    static constexpr int pillHeight = 22;
    static constexpr double disabledOpacity = 0.62;

    CompactButton(const QString& title, Role role, bool isDisabled, std::function<void()> action,
                  QWidget* parent = nullptr);

    Role role() const { return role_; }
    void setDisabled(bool isDisabled) { setEnabled(!isDisabled); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role role_;
};

} // namespace torrivane
