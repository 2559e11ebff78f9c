/*
 * Stacks a header, the plot and a footer, and feeds them from one call. setHistory trims the
 * samples once, then derives both the plotted points and the span text from that same selection.
 * The current share comes in separately and is stored as a number, so its text can be rebuilt when
 * the locale changes.
 */
#include "settings/ProcessLoadChart.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/PercentText.h"
#include "settings/ProcessLoadCanvas.h"
#include "settings/ProcessLoadChartGeometry.h"
#include "settings/TextLabel.h"
#include "settings/ThermalHistoryChart.h"

namespace torrivane {

namespace Geometry = ProcessLoadChartGeometry;

ProcessLoadChart::ProcessLoadChart(QWidget* parent)
    : QWidget(parent), canvas_(new ProcessLoadCanvas),
      share(new TextLabel({}, QtTheme::font(Theme::Typography::monoSmall), ThemeColor::primary())),
      span(new TextLabel(QStringLiteral("history"), QtTheme::interFont(Theme::Fonts::medium, 9),
                         ThemeColor::secondary())) {
    // The canvas and labels are created without a parent; the layouts give them this widget as
    // parent once they are joined to this one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new TextLabel(QStringLiteral("CPU History"), QtTheme::interFont(Theme::Fonts::medium, 10),
                                    ThemeColor::secondary()),
                      0, Qt::AlignBottom);
    header->addStretch(1);
    header->addWidget(share, 0, Qt::AlignBottom);
    layout->addLayout(header);

    layout->addWidget(canvas_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(span);
    footer->addStretch(1);
    footer->addWidget(new MonitoringChartLegend([](bool) {
        return std::vector<MonitoringLegendItem>{{QtTheme::color(Theme::Colors::flame), "CPU"}};
    }));
    footer->addStretch(1);
    footer->addWidget(
        new TextLabel(QStringLiteral("now"), QtTheme::interFont(Theme::Fonts::medium, 9), ThemeColor::secondary()));
    layout->addLayout(footer);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProcessLoadChart::setHistory(const std::vector<ProcessOffenderHistoryPoint>& points, double currentCPUPercent) {
    // Trimming comes first so that the span names the oldest sample on screen, not the oldest one
    // passed in.
    const auto shown = Geometry::shownPoints(points);
    // The same maximum goes to the scaling and to the canvas, which keeps the axis label true to
    // the line's height.
    canvas_->setPoints(Geometry::normalizedPoints(shown, Geometry::axisMaximum), Geometry::axisMaximum);
    span->setText(QString::fromStdString(Geometry::historySpanLabel(shown)));
    currentCPUPercent_ = currentCPUPercent;
    share->setText(formatPercent(currentCPUPercent_, 2));
}

void ProcessLoadChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        // The label holds finished text and must be formatted again, whereas the canvas formats
        // its axis label while painting and needs only a repaint.
        share->setText(formatPercent(currentCPUPercent_, 2));
        canvas_->update();
    }
    QWidget::changeEvent(event);
}

} // namespace torrivane
