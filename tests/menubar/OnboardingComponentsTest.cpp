/*
 * Checks the onboarding widgets by reading their properties and by probing pixels of rendered
 * screenshots. Time comes from a ManualScheduler that the tests advance by hand, so spinner and
 * press animations give the same result on each run. Where a widget is translucent or casts a
 * glow, it is placed in an AppearanceHost, and the expected colour is worked out against the
 * window background of the same appearance. Expected colours come from the theme, so a changed
 * theme colour does not by itself break a probe.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "menubar/DetailRow.h"
#include "menubar/OnboardingProminentButton.h"
#include "menubar/StatusLineView.h"
#include "menubar/TimelineMarker.h"
#include "menubar/TimelineStepView.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"
#include "support/Appearance.h"
#include "support/ManualScheduler.h"
#include "support/PixelProbes.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::AppearanceHost;
using testing::blend;
using testing::colorNear;
using testing::ManualScheduler;
using testing::saveScreenshot;

// One profile serves both the supported and the unsupported status below, because the verdict
// comes from the factory function called and not from the profile.
const MacHardwareProfile airM3{"Mac15,12", "arm64", "Apple M3"};

TEST(TimelineMarker, NumbersCompareByTextAndTheOtherMarkersByCase) {
    EXPECT_EQ(TimelineMarker::number("1"), TimelineMarker::number("1"));
    EXPECT_NE(TimelineMarker::number("1"), TimelineMarker::number("2"));
    // The number marker has an empty text on purpose: it must still differ from the three kinds
    // that carry no number.
    const TimelineMarker markers[] = {TimelineMarker::number(""), TimelineMarker::checking(),
                                      TimelineMarker::complete(), TimelineMarker::failed()};
    for (std::size_t a = 0; a < std::size(markers); ++a) {
        for (std::size_t b = 0; b < std::size(markers); ++b) {
            // Equality is expected on the diagonal alone, and both orders of each pair are tried,
            // so an asymmetric comparison would fail too.
            EXPECT_EQ(markers[a] == markers[b], a == b) << a << " " << b;
        }
    }
}

TEST(TimelineMarkerView, FillsItsDiscByMarkerAndActivity) {
    struct Case {
        TimelineMarker marker;
        bool active;
        QColor fill;
        double alpha;
    };
    // Activity changes the fill of a number marker from graphite to flame. The checking disc uses
    // the same flame at 0.18 opacity, so colour alone would not tell it from an active number;
    // that is why alpha has a column of its own.
    const Case cases[] = {
        {TimelineMarker::number("1"), true, QtTheme::color(Theme::Colors::flame), 1},
        {TimelineMarker::number("1"), false, QtTheme::color(Theme::Colors::graphite), 1},
        {TimelineMarker::checking(), true, QtTheme::color(Theme::Colors::flame), 0.18},
        {TimelineMarker::complete(), true, QtTheme::color(Theme::Colors::lime), 1},
        {TimelineMarker::failed(), true, QtTheme::color(Theme::Colors::systemRed, false), 1},
    };
    for (const auto& [marker, active, fill, alpha] : cases) {
        // Declared before the view so that it is destroyed after it; the view is constructed with
        // this scheduler.
        ManualScheduler scheduler;
        TimelineMarkerView view(marker, active, scheduler);
        view.setPalette(testing::appearancePalette(false));
        EXPECT_EQ(view.size(), QSize(30, 30));
        const QImage image = saveScreenshot(view, "menubar-timeline-marker-probe");
        // Inside the disc, clear of the glyph in its middle.
        const QColor probe = image.pixelColor(4, 15);
        EXPECT_TRUE(colorNear(probe, fill)) << int(marker.kind()) << active;
        EXPECT_NEAR(probe.alphaF(), alpha, 0.02) << int(marker.kind());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners lie outside the disc";
    }
}

// A tick left pending would keep waking the application for a spinner nobody sees. The test goes
// through the ways to stop it: not yet shown, a marker other than checking, and hidden again.
TEST(TimelineMarkerView, TheSpinnerTurnsOnlyWhileShownAndChecking) {
    ManualScheduler scheduler;
    TimelineMarkerView view(TimelineMarker::checking(), true, scheduler);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "hidden: no ticks";
    view.show();
    scheduler.advance(seconds(0.5));
    // Half a second passes on the manual clock, without real waiting, and must leave the spinner
    // at phase 6.
    EXPECT_EQ(view.spinnerPhase(), 6);
    view.setMarker(TimelineMarker::complete());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Checking has to be restored before hiding. With the complete marker still set there would be
    // no ticks anyway, and the next expectation would prove nothing about hide().
    view.setMarker(TimelineMarker::checking());
    view.hide();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(TimelineStepView, OnlyTheCompleteMarkerCastsTheLimeGlow) {
    for (auto marker : {TimelineMarker::complete(), TimelineMarker::checking(), TimelineMarker::failed()}) {
        ManualScheduler scheduler;
        auto* step = new TimelineStepView(marker, QStringLiteral("Step"), true, new QWidget, scheduler);
        AppearanceHost host(step, true, 12);
        host.resize(200, 70);
        const QImage image = saveScreenshot(host, "menubar-timeline-step-probe");
        // Just below the disc, where the glow falls (3 points down, radius 8).
        const QRect disc(step->markerView()->mapTo(&host, QPoint(0, 0)), step->markerView()->size());
        // QRect::bottom() is the last row inside the rectangle, so adding 4 lands on the fourth
        // row beneath the disc: for a disc in rows 10 to 39, row 43.
        const QColor below = image.pixelColor(disc.center().x(), disc.bottom() + 4);
        const QColor background = QtTheme::windowBackground(true);
        if (marker.kind() == TimelineMarker::Kind::complete) {
            // Compares green alone, with a margin of 8 levels, because the glow is faint there and
            // its exact shade depends on the blur.
            EXPECT_GT(below.green(), background.green() + 8) << "lime shows below the disc";
        } else {
            EXPECT_TRUE(colorNear(below, background, 1)) << int(marker.kind());
        }
    }
}

// Inactive is a matter of looks, not of QWidget's enabled state. Disabling the content would also
// dim it, but would block the button inside.
TEST(TimelineStepView, AnInactiveStepDimsItsTitleAndContentButKeepsTakingInput) {
    ManualScheduler scheduler;
    auto* button = new QPushButton(QStringLiteral("Inside"));
    TimelineStepView step(TimelineMarker::complete(), QStringLiteral("Terms"), false, button, scheduler);
    step.resize(300, 80);
    step.show();
    EXPECT_EQ(step.titleLabel()->color(), ThemeColor::secondary());
    EXPECT_DOUBLE_EQ(step.contentOpacity(), 0.48);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Sends the click straight to the button. A disabled QPushButton would not emit clicked, so
    // the count of 1 shows that the inactive step left its content enabled.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    step.setActive(true);
    EXPECT_EQ(step.titleLabel()->color(), ThemeColor::primary());
    EXPECT_DOUBLE_EQ(step.contentOpacity(), 1.0);
    EXPECT_EQ(step.titleLabel()->font().styleName(), "Bold");
    EXPECT_EQ(step.titleLabel()->font().pixelSize(), 14);
}

TEST(StatusLineView, SymbolAndTextShareTheStatusColour) {
    struct Case {
        HardwareCheckStatus status;
        std::string_view symbol;
        ThemeColor color;
    };
    const Case cases[] = {
        {HardwareCheckStatus::supported(airM3), "checkmark.circle.fill", Theme::Colors::lime},
        {HardwareCheckStatus::unsupported(airM3), "xmark.circle.fill", Theme::Colors::systemRed},
        {HardwareCheckStatus::checking(), "clock", ThemeColor::secondary()},
    };
    // The symbol and the text are checked against the same colour, so a change that recolours just
    // one of them fails.
    for (const auto& [status, symbol, color] : cases) {
        StatusLineView line(QStringLiteral("Line"), status);
        EXPECT_EQ(line.symbolView()->symbolName(), symbol);
        EXPECT_EQ(line.symbolView()->color(), color) << symbol;
        EXPECT_EQ(line.textLabel()->color(), color) << symbol;
        EXPECT_EQ(line.textLabel()->font().pixelSize(), 11);
    }
}

TEST(DetailRow, PutsTheTitleLeadingAndTheValueTrailing) {
    DetailRow row(QStringLiteral("Chip"), QStringLiteral("M3"), QtTheme::font(Theme::Typography::caption));
    row.resize(300, 14);
    row.show();
    EXPECT_EQ(row.titleLabel()->x(), 0);
    // QRect::right() is x + width - 1, so a value label flush with the edge of a 300-wide row ends
    // at 299.
    EXPECT_EQ(row.valueLabel()->geometry().right(), 299);
    EXPECT_EQ(row.titleLabel()->color(), ThemeColor::secondary());
    EXPECT_EQ(row.valueLabel()->color(), ThemeColor::primary());
}

TEST(OnboardingProminentButton, DimsItsAccentWhileDisabledAndShrinksWhileHeld) {
    ManualScheduler scheduler;
    auto* button = new OnboardingProminentButton(QStringLiteral("Start Monitoring"), "flame",
                                                 OnboardingProminentButtonStyle::Size::large, scheduler);
    AppearanceHost host(button, false);
    host.resize(344, 40);
    host.show();
    const QColor background = QtTheme::windowBackground(false);
    const QColor accent = QtTheme::color(Theme::Colors::flame);
    QImage image = saveScreenshot(host, "menubar-prominent-button-enabled");
    // The probe at x = 10 lies past the corner radius of 8 and inside the horizontal padding of
    // 24, so it meets neither the rounded corner nor the label.
    EXPECT_TRUE(colorNear(image.pixelColor(10, 20), accent));
    EXPECT_EQ(button->height(), 40);

    button->setEnabled(false);
    image = saveScreenshot(host, "menubar-prominent-button-disabled");
    // The button is drawn over the host's opaque background, so dimming shows up as a mix of 48 %
    // accent with the background, not as alpha in the image.
    EXPECT_TRUE(colorNear(image.pixelColor(10, 20), blend(accent, 0.48, background)));
    EXPECT_EQ(button->size(), QSize(344, 40)) << "a disabled button keeps its size";

    button->setEnabled(true);
    QTest::mousePress(button, Qt::LeftButton);
    // Moves the clock by 0.1602 s, by which time the press animation must have reached its end
    // value. The release below gets the same span to return to 1.0.
    scheduler.advance(seconds(0.0801 * 2));
    EXPECT_DOUBLE_EQ(button->scale(), 0.985);
    // A further second must change nothing: the shrunken state lasts until the release and does
    // not time out.
    scheduler.advance(seconds(1));
    EXPECT_DOUBLE_EQ(button->scale(), 0.985) << "as long as it is held";
    QTest::mouseRelease(button, Qt::LeftButton);
    scheduler.advance(seconds(0.0801 * 2));
    EXPECT_DOUBLE_EQ(button->scale(), 1.0);
}

TEST(OnboardingProminentButtonStyle, SizesFollowTheControlTokens) {
    struct Case {
        OnboardingProminentButtonStyle::Size size;
        int fontSize;
        int padding;
        int height;
        double radius;
    };
    // The large row agrees with the button test above, where a large button measures 40 high;
    // change the two together.
    const Case cases[] = {
        {OnboardingProminentButtonStyle::Size::compact, 12, 16, 30, 6},
        {OnboardingProminentButtonStyle::Size::large, 14, 24, 40, 8},
    };
    for (const auto& [size, fontSize, padding, height, radius] : cases) {
        const OnboardingProminentButtonStyle style{size};
        EXPECT_EQ(style.labelFont().pixelSize(), fontSize);
        EXPECT_EQ(style.labelFont().styleName(), "Bold");
        EXPECT_EQ(style.horizontalPadding(), padding);
        EXPECT_EQ(style.minimumHeight(), height);
        EXPECT_EQ(style.cornerRadius(), radius);
    }
}

} // namespace
} // namespace torrivane
