/*
 * Checks the processor load chart from its numbers to its pixels. The geometry functions cut the
 * history to its latest points, scale them to an axis and place them in a plot rectangle, and they
 * are tested alone with exact values. The last test then renders the whole chart and uses the same
 * functions to work out where the line must be in the image. Changing an inset or the point limit
 * therefore affects both kinds of test.
 */
#include <QImage>

#include <gtest/gtest.h>

#include "ProcessOffenderFixtures.h"
#include "SettingsViewSupport.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/ProcessLoadCanvas.h"
#include "settings/ProcessLoadChart.h"
#include "settings/ProcessLoadChartGeometry.h"
#include "settings/TextLabel.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

namespace Geometry = ProcessLoadChartGeometry;
using testing::at;

// The span is rounded to whole seconds before the unit is chosen, so 59.5 becomes 60 and reads "1m
// ago", while 119 is cut down to one minute. A time that lies ahead reads as zero.
TEST(ProcessLoadChartGeometry, AgoLabelRoundsHalvesAwayAndHasNoHourUnit) {
    const struct {
        double span;
        const char* expected;
    } cases[] = {
        {0, "0s ago"},   {2.4, "2s ago"},   {2.5, "3s ago"},   {59.4, "59s ago"}, {59.5, "1m ago"}, {119, "1m ago"},
        {120, "2m ago"}, {3600, "60m ago"}, {5400, "90m ago"}, {-30, "0s ago"},   {-0.4, "0s ago"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Geometry::agoLabel(at(1000), at(1000 + testCase.span)), testCase.expected) << testCase.span;
    }
}

TEST(ProcessLoadChartGeometry, ShowsOnlyTheLastFortyEightPointsAndTheirSpan) {
    const auto history = testing::historyPoints(60);
    const auto shown = Geometry::shownPoints(history);
    ASSERT_EQ(shown.size(), 48u);
    // Of the indices 0 to 59 the last 48 start at 12. The points are one second apart, so 48 of
    // them span 47 s.
    EXPECT_EQ(shown.front(), history[12]);
    EXPECT_EQ(shown.back(), history.back());
    EXPECT_EQ(Geometry::historySpanLabel(shown), "47s ago");

    EXPECT_EQ(Geometry::shownPoints(testing::historyPoints(5)).size(), 5u);
    // No points gives a plain word, while a single point is a real span of zero.
    EXPECT_EQ(Geometry::historySpanLabel({}), "history");
    EXPECT_EQ(Geometry::historySpanLabel(testing::historyPoints(1)), "0s ago");
}

TEST(ProcessLoadChartGeometry, NormalizesAgainstTheAxisAndClampsToIt) {
    const std::vector<ProcessOffenderHistoryPoint> history{{at(1), 50}, {at(2), 150}, {at(3), 0}, {at(4), 25}};
    const auto points = Geometry::normalizedPoints(history, 100);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[0].normalizedValue, 0.5);
    // 150 on an axis of 100 would be 1.5 and is held at 1, so the line can't leave the plot.
    EXPECT_DOUBLE_EQ(points[1].normalizedValue, 1.0);
    EXPECT_DOUBLE_EQ(points[1].cpuPercent, 150); // the value itself is kept
    EXPECT_DOUBLE_EQ(points[2].normalizedValue, 0.0);
    EXPECT_EQ(points[3].id, at(4));
    // A zero axis is read as 0.01, never a division by zero.
    EXPECT_DOUBLE_EQ(Geometry::normalizedPoints(history, 0)[3].normalizedValue, 1.0);
}

TEST(ProcessLoadChartGeometry, PlotGridAndLabelsOfA136PointCanvas) {
    const QRectF plot = Geometry::plotRect(300, 136);
    // The insets are 38 on the left, 10 at the top and bottom and none on the right: 300 - 38 =
    // 262 and 136 - 20 = 116.
    EXPECT_EQ(plot, QRectF(38, 10, 262, 116));
    // The lines lie at the quarters of the height, 116 / 4 = 29 apart from the top at 10. The
    // plot's own edges get none.
    EXPECT_EQ(Geometry::gridLineYs(plot), (std::vector<double>{39, 68, 97}));
    EXPECT_EQ(Geometry::topLabelTopLeft(plot), QPointF(8, 11));
    EXPECT_EQ(Geometry::bottomLabelBottomLeft(plot), QPointF(8, 124));
    // A canvas too small for its insets still has a 1 x 1 plot.
    EXPECT_EQ(Geometry::plotRect(10, 5).size(), QSizeF(1, 1));
}

TEST(ProcessLoadChartGeometry, PointsSpreadByIndexFromTheLeftOfThePlotToTheRightEdge) {
    const QRectF plot = Geometry::plotRect(300, 136);
    // The times are uneven on purpose: the gaps are 49 s and 1 s, yet the points come out 262 / 2
    // = 131 px apart.
    const std::vector<NormalizedProcessLoadPoint> three{{at(1), 0, 0}, {at(50), 50, 0.5}, {at(51), 100, 1}};
    const auto positions = Geometry::seriesPositions(plot, three);
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], QPointF(38, 126));
    // Heights are measured up from the bottom edge at 126, so 0.5 gives 126 - 58 = 68.
    EXPECT_EQ(positions[1], QPointF(169, 68));
    EXPECT_EQ(positions[2], QPointF(300, 10));
    // One point sits at the left edge of the plot.
    EXPECT_EQ(Geometry::seriesPositions(plot, {{at(1), 50, 0.5}}).front(), QPointF(38, 68));
    EXPECT_TRUE(Geometry::seriesPositions(plot, {}).empty());
}

QColor pixel(const QImage& image, QPointF point) {
    return image.pixelColor(point.toPoint());
}

TEST(ProcessLoadCanvasScreenshot, DrawsTheLineInTheAccentAndNothingWithoutPoints) {
    auto& chart = *new ProcessLoadChart;
    chart.setHistory(testing::historyPoints(60), 31.25);
    testing::AppearanceHost host(&chart, false, 16);
    host.resize(380, 230);
    host.show();
    const QImage image = testing::saveScreenshot(host, "settings-cpu-history-chart-sixty-points");
    EXPECT_EQ(chart.spanLabel()->text(), "47s ago");
    EXPECT_EQ(chart.currentShareLabel()->text(), "31.25%");
    // Stops the test here if points are missing, because positions[20] is read below without a
    // check.
    ASSERT_EQ(chart.canvas()->points().size(), 48u);

    // The line passes through the last point at the right edge of the canvas.
    const QRectF plot = Geometry::plotRect(chart.canvas()->width(), chart.canvas()->height());
    const auto positions = Geometry::seriesPositions(plot, chart.canvas()->points());
    // Positions are relative to the canvas but the image shows the whole host, so each one has to
    // be shifted by this origin.
    const QPoint canvasOrigin = chart.canvas()->mapTo(&host, QPoint(0, 0));
    // Index 20 of 48 lies well inside the plot. The wide tolerances below leave room for
    // smoothing, which blends the line with what is behind it.
    const QColor onLine = pixel(image, positions[20] + canvasOrigin);
    const QColor accent = QtTheme::color(Theme::Colors::flame);
    EXPECT_NEAR(onLine.red(), accent.red(), 40);
    EXPECT_NEAR(onLine.green(), accent.green(), 60);

    auto& empty = *new ProcessLoadChart;
    empty.setHistory({}, 0);
    testing::AppearanceHost emptyHost(&empty, false, 16);
    emptyHost.resize(380, 230);
    emptyHost.show();
    const QImage emptyImage = testing::saveScreenshot(emptyHost, "settings-cpu-history-chart-empty");
    EXPECT_EQ(empty.spanLabel()->text(), "history");
    // No line: the middle of the plot is the card's fill, not the accent.
    const QPoint emptyOrigin = empty.canvas()->mapTo(&emptyHost, QPoint(0, 0));
    const QColor middle = pixel(emptyImage, QPointF(150, 80) + emptyOrigin);
    EXPECT_GT(middle.green(), 200);
}

} // namespace
} // namespace torrivane
