#pragma once

#include <QString>
#include <QWidget>

#include "menubar/TimelineMarker.h"
#include "settings/EaseInOutAnimation.h"

class QGraphicsOpacityEffect;

namespace torrivane {

class TextLabel;

// One step of the onboarding timeline: the marker, then the title in bold and
// the step's content below it. An inactive step shows its title in the
// secondary colour and its content at 48 % opacity; the content still takes
// input.
class TimelineStepView : public QWidget {
    Q_OBJECT

public:
    static constexpr double inactiveContentOpacity = 0.48;

    // Takes ownership of `content`.
    TimelineStepView(TimelineMarker marker, const QString& title, bool isActive, QWidget* content, Scheduler& scheduler,
                     QWidget* parent = nullptr);

    void setMarker(TimelineMarker marker);
    // Animated, the content's opacity eases to its new value in the standard motion.
    void setActive(bool isActive, bool animated = false);
    bool isActive() const { return isActive_; }

    TimelineMarkerView* markerView() const { return marker; }
    TextLabel* titleLabel() const { return title; }
    QWidget* content() const { return content_; }
    double contentOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyContentOpacity(double opacity);

    TimelineMarkerView* marker;
    TextLabel* title;
    QWidget* content_;
    QGraphicsOpacityEffect* contentEffect;
    bool isActive_ = false;
    double opacityFrom = 1;
    EaseInOutAnimation opacityAnimation;
};

} // namespace torrivane
