#pragma once

#include <chrono>
#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "app/Scheduler.h"

namespace torrivane {

// The recommended action in a rounded box whose accent-coloured arc circles
// the border once every 4.8 s while the tip is on screen. The turn is driven
// by the scheduler and stops while the tip is hidden.
class ThermalAssistantTipView : public QWidget {
    Q_OBJECT

public:
    static constexpr double turnSeconds = 4.8;
    // Repaints per second while the arc turns.
    static constexpr double framesPerSecond = 30;

    explicit ThermalAssistantTipView(Scheduler& scheduler, QWidget* parent = nullptr);
    ~ThermalAssistantTipView() override;

    void setMessage(const QString& message);
    const QString& message() const { return message_; }
    void setAccentColor(const QColor& color);
    const QColor& accentColor() const { return accentColor_; }

    // Radians, 0 up to 2π; 0 until the tip is first shown.
    double gradientStartAngle() const;
    bool isTurning() const { return frame_.has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleFrame();
    void stopTurning();
    int messageWidth(int width) const;

    Scheduler& scheduler_;
    QString message_;
    QColor accentColor_;
    std::optional<Date> turnStartedAt_;
    std::optional<Scheduler::TimerID> frame_;
};

} // namespace torrivane
