#pragma once

#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QFont>

#include "settings/EaseInOutAnimation.h"

namespace torrivane {

class Scheduler;

// The filled accent style of the onboarding's main button: white label on the
// accent, dimmed to 48 % while disabled, shrunk to 98.5 % while pressed.
struct OnboardingProminentButtonStyle {
    enum class Size { compact, large };

    static constexpr double disabledFillOpacity = 0.48;
    static constexpr double pressedScale = 0.985;

    Size size = Size::large;

    QFont labelFont() const;
    int horizontalPadding() const;
    int minimumHeight() const;
    double cornerRadius() const;
};

// A button drawn in that style, with an optional leading symbol in its label.
class OnboardingProminentButton : public QAbstractButton {
    Q_OBJECT

public:
    OnboardingProminentButton(const QString& title, std::string_view symbolName,
                              OnboardingProminentButtonStyle::Size size, Scheduler& scheduler,
                              QWidget* parent = nullptr);

    const OnboardingProminentButtonStyle& style() const { return style_; }
    // The scale the button is drawn at now (1, or towards 0.985 while pressed).
    double scale() const { return scale_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pressedChanged(bool pressed);

    OnboardingProminentButtonStyle style_;
    std::string symbolName_;
    double scale_ = 1;
    double scaleFrom = 1;
    double scaleTarget = 1;
    EaseInOutAnimation animation;
};

} // namespace torrivane
