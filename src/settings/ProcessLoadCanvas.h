#pragma once

#include <vector>

#include <QWidget>

#include "settings/ProcessLoadChartGeometry.h"

namespace torrivane {

// The CPU history plot: a rounded card with the axis labels in a gutter on
// the left, three dashed grid lines and the consumer's shares as one line in
// the accent (a dot when there is a single share).
class ProcessLoadCanvas : public QWidget {
    Q_OBJECT

public:
    explicit ProcessLoadCanvas(QWidget* parent = nullptr);

    void setPoints(std::vector<NormalizedProcessLoadPoint> points, double axisMaximum);
    const std::vector<NormalizedProcessLoadPoint>& points() const { return points_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<NormalizedProcessLoadPoint> points_;
    double axisMaximum_ = ProcessLoadChartGeometry::axisMaximum;
};

} // namespace torrivane
