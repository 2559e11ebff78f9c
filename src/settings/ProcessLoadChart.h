#pragma once

#include <vector>

#include <QWidget>

#include "sensing/ProcessOffenderModel.h"

namespace torrivane {

class ProcessLoadCanvas;
class TextLabel;

// One consumer's CPU history: "CPU History" with its current share, the
// 136-point canvas of its last 48 shares, and a footer with the span of
// those shares, the legend and "now". It keeps nothing of its own.
class ProcessLoadChart : public QWidget {
    Q_OBJECT

public:
    explicit ProcessLoadChart(QWidget* parent = nullptr);

    void setHistory(const std::vector<ProcessOffenderHistoryPoint>& points, double currentCPUPercent);

    ProcessLoadCanvas* canvas() const { return canvas_; }
    TextLabel* currentShareLabel() const { return share; }
    TextLabel* spanLabel() const { return span; }

protected:
    void changeEvent(QEvent* event) override;

private:
    ProcessLoadCanvas* canvas_;
    TextLabel* share;
    TextLabel* span;
    double currentCPUPercent_ = 0;
};

} // namespace torrivane
