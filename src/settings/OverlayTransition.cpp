/*
 * Animates a widget in or out through a graphics effect that redraws it faded and scaled. enter
 * and leave create the transition as a child of the overlay; the constructor retires any earlier
 * one, installs the effect and starts an eased animation whose callback feeds it progress. An
 * entrance removes the effect at the end, while an exit leaves it in place at 0, so the overlay
 * stays invisible.
 */
#include "settings/OverlayTransition.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include "menubar/theme/Theme.h"
#include "settings/EaseInOutAnimation.h"

namespace torrivane {

// Draws the overlay at an opacity and a scale about its centre that follow the progress.
class FadeScaleEffect : public QGraphicsEffect {
public:
    explicit FadeScaleEffect(double initial) : progress_(initial) {}

    double progress() const { return progress_; }
    void setProgress(double progress) {
        progress_ = progress;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull()) {
            return;
        }
        const QRectF bounds(offset, pixmap.deviceIndependentSize());
        // The scale runs from 0.98 at progress 0 through 0.99 at 0.5 to 1 at 1.
        const double scale = OverlayTransition::startScale + (1 - OverlayTransition::startScale) * progress_;
        painter->save();
        painter->setOpacity(progress_);
        // Moving the centre to the origin and back around the scaling keeps the overlay's centre
        // still.
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double progress_;
};

OverlayTransition* OverlayTransition::enter(QWidget& overlay, Scheduler& scheduler) {
    return new OverlayTransition(overlay, scheduler, true, {});
}

OverlayTransition* OverlayTransition::leave(QWidget& overlay, Scheduler& scheduler, std::function<void()> finished) {
    return new OverlayTransition(overlay, scheduler, false, std::move(finished));
}

OverlayTransition::OverlayTransition(QWidget& overlay, Scheduler& scheduler, bool entering,
                                     std::function<void()> finished)
    : QObject(&overlay), overlay_(overlay), entering_(entering), finished_(std::move(finished)),
      effect(new FadeScaleEffect(entering ? 0 : 1)) {
    // The widget owns its effect; a running transition replaces an earlier one.
    for (auto* earlier : overlay.findChildren<OverlayTransition*>(Qt::FindDirectChildrenOnly)) {
        if (earlier != this) {
            // Deletion is deferred, so the animation is dropped at once: its callback uses an
            // effect that setGraphicsEffect deletes below. The earlier transition's finished
            // callback is not run.
            earlier->deleteLater();
            earlier->animation.reset();
        }
    }
    overlay.setGraphicsEffect(effect);
    animation = std::make_unique<EaseInOutAnimation>(scheduler, Theme::Motion::quick, [this](double eased) {
        effect->setProgress(entering_ ? eased : 1 - eased);
        if (eased < 1) {
            return;
        }
        if (entering_) {
            // Fully shown: draw the overlay directly again.
            overlay_.setGraphicsEffect(nullptr);
            // The widget has deleted the effect, so the pointer is cleared; progress() reads null
            // as fully shown.
            effect = nullptr;
        }
        if (finished_) {
            // The callback may delete the overlay and, with it, this transition. It therefore runs
            // from a local, and no member is used after it.
            auto done = std::move(finished_);
            finished_ = nullptr;
            done();
        }
    });
    animation->start();
}

// Defined here because the unique_ptr needs the complete EaseInOutAnimation type, which the header
// only declares.
OverlayTransition::~OverlayTransition() = default;

double OverlayTransition::progress() const {
    if (!effect) {
        return 1;
    }
    return effect->progress();
}

bool OverlayTransition::isRunning() const {
    return animation && animation->isRunning();
}

} // namespace torrivane
