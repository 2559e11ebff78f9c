#pragma once

#include <vector>

#include <QWidget>

#include "assistant/ThermalHistory.h"

namespace torrivane {

// The last hour of the thermal history up to `now`: level bands, the dashed
// quarter grid, the temperature line and the CPU line above it. It draws
// whatever size its frame gives and keeps no state.
class ThermalHistoryCanvas : public QWidget {
    Q_OBJECT

public:
    ThermalHistoryCanvas(std::vector<ThermalHistorySample> samples, Date now, QWidget* parent = nullptr);

    void setHistory(std::vector<ThermalHistorySample> samples, Date now);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ThermalHistorySample> samples_;
    Date now_;
};

} // namespace torrivane
