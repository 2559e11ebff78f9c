/*
 * Renders the history canvas to images and probes single pixels, then checks the texts of the
 * chart's header and legend. The probes get their positions from the same geometry functions the
 * sibling tests verify, so an error there would show up as a wrong colour here. Colours are
 * compared with others from the same picture or with the theme, within small tolerances, which
 * lets one test cover both appearances.
 */
#include <gtest/gtest.h>

#include "SettingsViewSupport.h"
#include "settings/HistoryWindow.h"
#include "settings/ThermalHistoryCanvas.h"
#include "settings/ThermalHistoryCanvasGeometry.h"
#include "settings/ThermalHistoryChart.h"
#include "settings/ThermalLevelColor.h"
#include "support/PixelProbes.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using Geometry = ThermalHistoryCanvasGeometry;
using testing::applyAppearance;
using testing::blend;
using testing::colorNear;
using testing::historySample;

const Date now = dateFromSecondsSince1970(1'800'000'000);

// Accepts negative values for a time after now, which the header test uses.
Date minutesAgo(double minutes) {
    return now - std::chrono::duration<double>(minutes * 60);
}

// A canvas whose quarter lines fall on pixel centres (plot height 150).
QImage renderCanvas(std::vector<ThermalHistorySample> samples, bool dark, const std::string& name) {
    // The canvas gets the fixed "now" as an argument, so the same samples give the same picture on
    // any day.
    ThermalHistoryCanvas canvas(std::move(samples), now);
    // Gives a plot 360 wide and 150 high, so one minute is 6 pixels and the first quarter line
    // lies at 10 + 37.5 = 47.5.
    canvas.resize(406, 170);
    applyAppearance(canvas, dark);
    return testing::saveScreenshot(canvas, name);
}

TEST(ThermalHistoryCanvas, ABandTakesItsLevelColourAndAPauseStaysEmpty) {
    for (bool dark : {false, true}) {
        const QImage image = renderCanvas(testing::syntheticHour(now), dark,
                                          std::string("settings-historycanvas-hour-") + testing::appearanceName(dark));
        // The plot is computed from the image's size, so its coordinates serve directly as pixel
        // positions.
        const QRectF plot = Geometry::plotRect(QSizeF(image.size()));
        // Rows clear of both lines: near the top and near the bottom of the plot.
        const int top = int(plot.top()) + 5;
        const int bottom = int(plot.bottom()) - 10;
        // 30 minutes ago monitoring was paused; 20 minutes ago it was serious, 8 minutes ago critical.
        const int pause = int(Geometry::x(minutesAgo(30), now, plot));
        // The bare background is read from the picture itself and then serves as the base for the
        // expected band colours.
        const QColor gap = image.pixelColor(pause, top);
        EXPECT_TRUE(colorNear(image.pixelColor(pause, bottom), gap, 1)) << "gap at the bottom";
        const QColor serious = image.pixelColor(int(Geometry::x(minutesAgo(20), now, plot)), top);
        const QColor critical = image.pixelColor(int(Geometry::x(minutesAgo(8), now, plot)), bottom);
        const QColor normal = image.pixelColor(int(Geometry::x(minutesAgo(50), now, plot)), top);
        // A band is its level's colour at 18 % over the background, so the expected value is mixed
        // the same way.
        EXPECT_TRUE(colorNear(serious, blend(thermalLevelColor(ThermalLevel::serious), 0.18, gap), 2))
            << "serious band";
        EXPECT_TRUE(colorNear(critical, blend(thermalLevelColor(ThermalLevel::critical), 0.18, gap), 2))
            << "critical band";
        EXPECT_TRUE(colorNear(normal, blend(thermalLevelColor(ThermalLevel::normal), 0.18, gap), 2)) << "normal band";
        // The pause shows the bare background, the same as left of the plot.
        EXPECT_TRUE(colorNear(gap, image.pixelColor(30, int(plot.center().y())), 1)) << "gap";
    }
}

TEST(ThermalHistoryCanvas, TheCPULineIsDrawnInTheAccentAboveTheTemperature) {
    std::vector<ThermalHistorySample> samples{
        historySample(minutesAgo(50), ThermalLevel::normal, 60, 87),
        historySample(minutesAgo(30), ThermalLevel::normal, 60, 87),
        historySample(minutesAgo(10), ThermalLevel::normal, 60, 87),
    };
    // 60 % and 87 °C sit on the same height: where they cross the CPU line wins.
    const QImage image = renderCanvas(samples, false, "settings-historycanvas-lines-light");
    const QRectF plot = Geometry::plotRect(QSizeF(image.size()));
    const auto points = Geometry::cpuPoints(samples, now, plot);
    ASSERT_EQ(points.size(), 3u);
    const double y = points[1].y();
    EXPECT_DOUBLE_EQ(Geometry::temperaturePoints(samples, now, plot)[1].y(), y);
    // Probed half way between two samples, at x = 406 - 240 = 166, so the pixel belongs to the
    // joining line and not to a sample's own point.
    const QColor onLine = image.pixelColor(int(Geometry::x(minutesAgo(40), now, plot)), int(y));
    EXPECT_TRUE(colorNear(onLine, QtTheme::color(Theme::Colors::flame), 12)) << "CPU line";
    // Beyond the last sample there is no line.
    const QColor afterLast = image.pixelColor(int(Geometry::x(minutesAgo(5), now, plot)), int(y));
    // The accent has far more red than blue, so a small difference between the two means the line
    // has ended.
    EXPECT_LT(afterLast.red() - afterLast.blue(), 60);
}

TEST(ThermalHistoryCanvas, TheQuarterLinesAreDashedFourOnFourOff) {
    for (bool dark : {false, true}) {
        const QImage image =
            renderCanvas({}, dark, std::string("settings-historycanvas-empty-") + testing::appearanceName(dark));
        const QRectF plot = Geometry::plotRect(QSizeF(image.size()));
        for (double lineY : Geometry::gridLineYs(plot)) {
            const int row = int(lineY);
            // Six rows further down lies clear of the thin line and gives the background to
            // compare with.
            const int below = row + 6;
            // One dash and one gap take 8 pixels, so each step starts at a dash: 46, 54, 62, 70
            // and 78. Offset 1 falls within the dash (0 to 3) and offset 5 within the gap (4 to
            // 7).
            for (int start = int(plot.left()); start < int(plot.left()) + 40; start += 8) {
                const QColor bare = image.pixelColor(start + 1, below);
                const QColor on = image.pixelColor(start + 1, row);
                const QColor off = image.pixelColor(start + 5, row);
                EXPECT_TRUE(colorNear(off, bare, 0)) << "gap between dashes";
                // The separator darkens in the light appearance and lightens in the dark one.
                const int shift = on.lightness() - bare.lightness();
                EXPECT_GE(dark ? shift : -shift, 2) << "dash at " << start << " row " << row;
            }
        }
    }
}

TEST(ThermalHistoryChart, HeaderNamesTheLastSampleWhateverItsTime) {
    ThermalMonitoringSnapshot snapshot = ThermalMonitoringSnapshot::empty();
    EXPECT_EQ(ThermalHistoryChart::levelText(snapshot), "Collecting");
    EXPECT_EQ(ThermalHistoryChart::temperatureText(snapshot), "--");
    snapshot.measuredAt = now;
    // Ninety minutes is outside the hour the chart draws, yet the header still names this sample.
    // It has no temperature, so the placeholder stays.
    snapshot.samples = {historySample(minutesAgo(90), ThermalLevel::critical, 50, std::nullopt)};
    EXPECT_EQ(ThermalHistoryChart::levelText(snapshot), "Critical");
    EXPECT_EQ(ThermalHistoryChart::temperatureText(snapshot), "--");
    // Five minutes after now. The header takes the last element of the list and does not compare
    // times.
    snapshot.samples.push_back(historySample(minutesAgo(-5), ThermalLevel::fair, 50, 61.6));
    EXPECT_EQ(ThermalHistoryChart::levelText(snapshot), "Fair");
    // Checks only that a reading has replaced the placeholder, not how it is written.
    EXPECT_FALSE(ThermalHistoryChart::temperatureText(snapshot).isEmpty());
    EXPECT_NE(ThermalHistoryChart::temperatureText(snapshot), "--");
}

TEST(ThermalHistoryChart, LegendReadsCPUThenTemp) {
    const auto items = MonitoringChartLegend::items(false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "CPU");
    // The same accent that the canvas test expects for the CPU line, so legend and line must
    // change together.
    EXPECT_EQ(items[0].color, QtTheme::color(Theme::Colors::flame));
    EXPECT_EQ(items[1].label, "Temp");
}

} // namespace
} // namespace torrivane
