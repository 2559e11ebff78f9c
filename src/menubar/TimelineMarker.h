#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

namespace torrivane {

class Scheduler;

// The round marker of an onboarding step: a step number, the spinner while
// checking, a check mark when complete, a cross when failed.
class TimelineMarker {
public:
    enum class Kind { number, checking, complete, failed };

    static TimelineMarker number(std::string text) { return TimelineMarker(Kind::number, std::move(text)); }
    static TimelineMarker checking() { return TimelineMarker(Kind::checking); }
    static TimelineMarker complete() { return TimelineMarker(Kind::complete); }
    static TimelineMarker failed() { return TimelineMarker(Kind::failed); }

    Kind kind() const { return kind_; }
    // The number's text; empty for the other markers.
    const std::string& text() const { return text_; }

    bool operator==(const TimelineMarker&) const = default;

private:
    explicit TimelineMarker(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// Draws a marker in a 30 x 30 disc. The spinner turns only while it is shown.
// The complete marker's lime glow falls outside the disc, so the step view
// behind it draws that (see `drawsGlow`).
class TimelineMarkerView : public QWidget {
    Q_OBJECT

public:
    TimelineMarkerView(TimelineMarker marker, bool isActive, Scheduler& scheduler, QWidget* parent = nullptr);
    ~TimelineMarkerView() override;

    const TimelineMarker& marker() const { return marker_; }
    void setMarker(TimelineMarker marker);
    void setActive(bool isActive);
    bool drawsGlow() const { return marker_.kind() == TimelineMarker::Kind::complete; }
    // The spinner's turn, in twelfths; it advances only while checking and shown.
    int spinnerPhase() const { return spinnerPhase_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinner();
    void scheduleSpinnerTick();

    TimelineMarker marker_;
    bool isActive_;
    Scheduler& scheduler_;
    int spinnerPhase_ = 0;
    std::optional<std::uint64_t> spinnerTick;
};

} // namespace torrivane
