// Every status in every menu-bar mode, drawn by the fallback window, light
// and dark, to build/screenshots/menubar-statusbutton-<status>-<mode>-<appearance>.png.
#include <gtest/gtest.h>

#include <QLayout>
#include <QPalette>

#include "StatusItemTestSupport.h"
#include "menubar/StatusButtonRenderer.h"
#include "menubar/StatusItemWindow.h"
#include "menubar/theme/qt/QtTheme.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::snapshotAt;
using testing::StatusItemHarness;

// Model inputs for one picture; the name becomes part of the file name, so two rows with the same
// name would overwrite each other.
struct StatusCase {
    const char* name;
    ThermalBand band;
    bool paused;
    bool accepted;
};

// The paused row keeps a serious band and the inactive row leaves paused false, so each of these
// two states is caused by a single flag that has to win over the band.
constexpr StatusCase statuses[] = {
    {"normal", ThermalBand::normal, false, true},   {"fair", ThermalBand::fair, false, true},
    {"serious", ThermalBand::serious, false, true}, {"critical", ThermalBand::critical, false, true},
    {"paused", ThermalBand::serious, true, true},   {"inactive", ThermalBand::normal, false, false},
};

// Only the window background and its text are set; the other roles keep the defaults of QPalette.
QPalette appearance(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(236, 236, 238));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// Each comparison adds 0 or 1. Antialiased edge pixels are blends and do not match, so the result
// counts only pixels the colour covers completely.
int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == color.rgb() && image.pixelColor(x, y).alpha() == 255;
        }
    }
    return count;
}

TEST(StatusButtonScreenshots, EveryStatusInEveryMode) {
    for (const auto& status : statuses) {
        for (auto [mode, modeName] : RawValueTable<MenuBarInfoMode>::entries) {
            for (bool dark : {false, true}) {
                const std::string name = std::string("menubar-statusbutton-") + status.name + "-" +
                                         std::string(modeName) + (dark ? "-dark" : "-light");
                SCOPED_TRACE(name);
                // A fresh harness for each picture keeps a label from the previous one from
                // starting a fade in the next.
                StatusItemHarness harness;
                harness.model.settings_.menuBarInfoMode = mode;
                harness.model.isPaused_ = status.paused;
                harness.model.legalTermsAccepted_ = status.accepted;
                harness.model.thermalSnapshot_ = snapshotAt(status.band, 52.4);
                auto& controller = harness.start();
                // The first label fades in after the start. Settling runs that fade out, so the
                // picture shows the text at full strength.
                harness.settle();
                // The controller publishes to the harness's recording back end, so the window is
                // given the finished button by hand.
                StatusItemWindow window;
                window.setPalette(appearance(dark));
                window.apply(controller.button());
                const QImage image = testing::saveScreenshot(window, name);
                EXPECT_EQ(image.width(), StatusButtonRenderer::buttonSize(controller.button()).width() +
                                             2 * StatusItemWindow::padding);
                if (!controller.button().label.empty()) {
                    EXPECT_GT(image.width(), 40);
                }
                // The coloured flames are drawn in their exact colour.
                const QColor flame =
                    StatusButtonRenderer::imageColor(controller.button().image, QtTheme::primaryText(dark));
                // The normal picture is left out of the count; the fair, serious, critical and
                // paused flames must each show more than 10 pixels of their own colour.
                if (controller.button().image != StatusItemImage::normal) {
                    EXPECT_GT(pixelsOf(image, flame), 10) << flame.name().toStdString();
                }
            }
        }
    }
}

TEST(StatusButtonRenderer, FlamePicturesAreSquareStraightARGBInTheBandColour) {
    for (auto [image, colour] : {std::pair{StatusItemImage::fair, QColor(255, 187, 79)},
                                 std::pair{StatusItemImage::serious, QColor(254, 99, 97)},
                                 std::pair{StatusItemImage::critical, QColor(254, 94, 124)},
                                 std::pair{StatusItemImage::paused, QColor(122, 122, 122)}}) {
        const auto pixmaps = StatusButtonRenderer::imagePixmaps(image, Qt::black);
        ASSERT_EQ(pixmaps.size(), 2u);
        for (const auto& pixmap : pixmaps) {
            ASSERT_EQ(pixmap.argb.size(), std::size_t(pixmap.width * pixmap.height));
            int opaque = 0;
            for (auto pixel : pixmap.argb) {
                if (qAlpha(pixel) == 255) {
                    ++opaque;
                    // The mask drops the alpha byte and leaves red, green and blue.
                    EXPECT_EQ(pixel & 0xFFFFFFu, colour.rgb() & 0xFFFFFFu);
                }
                // Straight alpha: a half-covered edge keeps the full colour.
                if (qAlpha(pixel) >= 128 && qAlpha(pixel) < 255) {
                    // With premultiplied alpha, a red of 254 at alpha 128 would be stored as about
                    // 127, far outside the tolerance of 3.
                    EXPECT_NEAR(qRed(pixel), colour.red(), 3);
                }
            }
            // Integer division gives the bounds: 484 / 12 is 40 for the 22 pixel picture and 1936
            // / 12 is 161 for the 44 pixel one. A picture that is empty or only a thin outline
            // fails.
            EXPECT_GT(opaque, pixmap.width * pixmap.height / 12) << pixmap.width;
        }
    }
}

} // namespace
} // namespace torrivane
