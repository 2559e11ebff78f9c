/*
 * Checks the arithmetic that turns thermal samples into plot coordinates, with no widget involved.
 * Time runs along one hour ending at a fixed "now", CPU load and temperature share the height of
 * the plot, and each sample's level becomes a band reaching to the next sample. Most cases use a
 * plot of 360 x 148, where one point stands for 10 seconds, so the expected numbers can be worked
 * out by hand.
 */
#include <vector>

#include <gtest/gtest.h>

#include "settings/HistoryWindow.h"
#include "settings/ThermalHistoryCanvasGeometry.h"

namespace torrivane {
namespace {

using Geometry = ThermalHistoryCanvasGeometry;

// A fixed moment, so that no result depends on when the tests run.
const Date now = dateFromSecondsSince1970(1'800'000'000);

// Places a sample by its age in seconds; CPU and temperature stay empty unless given, as for a
// sample without those readings.
ThermalHistorySample sampleAt(double secondsBeforeNow, ThermalLevel level, std::optional<double> cpu = std::nullopt,
                              std::optional<double> temperature = std::nullopt) {
    ThermalHistorySample sample;
    sample.measuredAt = now - std::chrono::duration<double>(secondsBeforeNow);
    sample.level = level;
    sample.globalCPUPercent = cpu;
    sample.temperatureCelsius = temperature;
    return sample;
}

// The plot starts at (46, 10) and leaves 10 free below: 406 - 46 = 360 wide and 168 - 20 = 148
// high. A canvas with no room left still gives 1 x 1, so later steps never work with an empty or
// negative plot; 47 x 21 reaches that size without the limit.
TEST(ThermalHistoryCanvasGeometry, PlotLeavesRoomForLabelsAndNeverCollapses) {
    const struct {
        QSizeF canvas;
        QRectF plot;
    } cases[] = {
        {{406, 168}, {46, 10, 360, 148}},
        {{46, 20}, {46, 10, 1, 1}},
        {{10, 5}, {46, 10, 1, 1}},
        {{47, 21}, {46, 10, 1, 1}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Geometry::plotRect(entry.canvas), entry.plot) << entry.canvas.width() << "x" << entry.canvas.height();
    }
}

TEST(ThermalHistoryCanvasGeometry, PlacesDatesOnTheHourAndClampsOutside) {
    const QRectF plot(46, 10, 360, 148);
    const struct {
        double secondsBeforeNow;
        double x;
    } cases[] = {{3600, 46}, {1800, 226}, {0, 406}, {7200, 46}, {-60, 406}, {900, 316}};
    // 3600 s over 360 points makes x = 406 - seconds / 10, so 900 s gives 316. An age of 7200 s
    // would land at -314 and is held at 46; a time 60 s ahead is held at 406.
    for (const auto& entry : cases) {
        EXPECT_DOUBLE_EQ(Geometry::x(now - std::chrono::duration<double>(entry.secondsBeforeNow), now, plot), entry.x)
            << entry.secondsBeforeNow;
    }
}

// Temperature is scaled from 45 to 115 degrees: 80 gives 35 / 70 = 0.5. CPU is simply divided by
// 100. Both are limited to the range from 0 to 1.
TEST(ThermalHistoryCanvasGeometry, ClampsTemperatureAndCPUToThePlot) {
    const struct {
        double value;
        double temperatureShare;
        double cpuShare;
    } cases[] = {
        {-20, 0, 0},    {0, 0, 0},           {44.9, 0, 0.449}, {45, 0, 0.45},
        {80, 0.5, 0.8}, {100, 55.0 / 70, 1}, {115, 1, 1},      {150, 1, 1},
    };
    for (const auto& entry : cases) {
        EXPECT_DOUBLE_EQ(Geometry::temperatureShare(entry.value), entry.temperatureShare) << entry.value;
        EXPECT_DOUBLE_EQ(Geometry::cpuShare(entry.value), entry.cpuShare) << entry.value;
    }
    // NaN fails every ordered comparison and can slip through a plain limit, so it is checked
    // apart: it must count as 0.
    EXPECT_EQ(Geometry::temperatureShare(std::nan("")), 0);
    EXPECT_EQ(Geometry::cpuShare(std::nan("")), 0);
}

TEST(ThermalHistoryCanvasGeometry, DrawsThreeQuarterLinesDashedFourByFourPoints) {
    const auto ys = Geometry::gridLineYs(QRectF(46, 10, 360, 148));
    // A quarter of 148 is 37, so the lines lie at 10 + 37, 10 + 74 and 10 + 111; the plot's own
    // top and bottom edges get none.
    EXPECT_EQ(ys, (std::vector<double>{47, 84, 121}));
    // Qt's dash lengths are in pen widths, a pen below one pixel counting as one.
    EXPECT_EQ(Geometry::gridDashPattern(0.85), (QVector<qreal>{4, 4}));
    // Four points divided by a pen width of 2 make 2 pen widths.
    EXPECT_EQ(Geometry::gridDashPattern(2), (QVector<qreal>{2, 2}));
}

TEST(ThermalHistoryCanvasGeometry, BandsRunToTheNextSampleOrNowAndAreAtLeastOneWide) {
    const QRectF plot(46, 10, 360, 148); // 10 s per point
    const auto kept = samplesInWindow(
        {
            sampleAt(3600, ThermalLevel::normal),  // exactly an hour back: kept, 300 s band
            sampleAt(3300, ThermalLevel::fair),    // 2 s: narrower than a point
            sampleAt(3298, ThermalLevel::serious), // 298 s
            sampleAt(3000, ThermalLevel::critical),
            sampleAt(3000, ThermalLevel::normal), // equal times: the first draws nothing
            sampleAt(2000, ThermalLevel::fair),   // 1000 s after: a gap, left empty
            sampleAt(0, ThermalLevel::serious),   // at now: nothing to draw
        },
        now, Geometry::window);
    ASSERT_EQ(kept.size(), 7u);
    const auto bands = Geometry::bands(kept, now, plot);
    // Seven samples leave three bands. The normal sample at 3000 s and the fair one at 2000 s are
    // each followed by too long a pause, 1000 s and 2000 s, while the 300 s step still counts as
    // continuous.
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].level, ThermalLevel::normal);
    EXPECT_DOUBLE_EQ(bands[0].rect.left(), 46);
    EXPECT_DOUBLE_EQ(bands[0].rect.width(), 30);
    EXPECT_EQ(bands[0].rect.top(), 10);
    EXPECT_EQ(bands[0].rect.height(), 148);
    EXPECT_EQ(bands[1].level, ThermalLevel::fair);
    EXPECT_DOUBLE_EQ(bands[1].rect.left(), 76);
    // Two seconds would be 0.2 points; the band is widened to 1 so that a short level stays
    // visible. Two samples at the same time get no band at all, not one of that least width.
    EXPECT_DOUBLE_EQ(bands[1].rect.width(), 1);
    EXPECT_EQ(bands[2].level, ThermalLevel::serious);
    EXPECT_DOUBLE_EQ(bands[2].rect.width(), 29.8);
}

TEST(ThermalHistoryCanvasGeometry, ASingleSampleBandsToNowAndDrawsNoLine) {
    const QRectF plot(46, 10, 360, 148);
    const std::vector<ThermalHistorySample> one{sampleAt(100, ThermalLevel::fair, 50, 80)};
    const auto bands = Geometry::bands(one, now, plot);
    ASSERT_EQ(bands.size(), 1u);
    // With no next sample the band runs to now: 100 s are 10 points, from 396 to 406.
    EXPECT_DOUBLE_EQ(bands[0].rect.left(), 396);
    EXPECT_DOUBLE_EQ(bands[0].rect.right(), 406);
    EXPECT_EQ(Geometry::cpuPoints(one, now, plot).size(), 1u);
}

TEST(ThermalHistoryCanvasGeometry, LinesJoinOnlyTheSamplesThatHaveValues) {
    const QRectF plot(46, 10, 360, 140);
    const std::vector<ThermalHistorySample> samples{
        sampleAt(3600, ThermalLevel::normal, 0, 45),
        sampleAt(1800, ThermalLevel::fair, std::nullopt, 150),
        sampleAt(900, ThermalLevel::fair, 150, std::nullopt),
        sampleAt(0, ThermalLevel::fair, 50, 80),
    };
    // The plot's bottom is 150 and its height 140, so 50 % lies at 150 - 70 = 80. The sample
    // without a CPU value is left out and not drawn as 0, and 150 % is held at the top edge, 10.
    EXPECT_EQ(Geometry::cpuPoints(samples, now, plot), (std::vector<QPointF>{{46, 150}, {316, 10}, {406, 80}}));
    EXPECT_EQ(Geometry::temperaturePoints(samples, now, plot), (std::vector<QPointF>{{46, 150}, {226, 10}, {406, 80}}));
}

} // namespace
} // namespace torrivane
