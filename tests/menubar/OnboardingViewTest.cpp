/*
 * Drives an OnboardingView against a FakeAppModel, which records requests as strings in calls, and
 * a ManualScheduler, which moves time by hand. State goes in through the model's publish functions
 * and is read back from the view's accessors. Clicks go the other way, from a widget to an entry
 * in model.calls. Showing the view records two calls by itself, so checks on later requests start
 * at index 2. The last test renders the view in light and dark and compares single pixels with
 * blended theme colours.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/ProductInfo.h"
#include "menubar/AcceptanceCheckBox.h"
#include "menubar/DisclosureButton.h"
#include "menubar/OnboardingProminentButton.h"
#include "menubar/OnboardingView.h"
#include "menubar/TimelineStepView.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/LinkButton.h"
#include "settings/TextLabel.h"
#include "support/Appearance.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/PixelProbes.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::blend;
using testing::colorNear;
using testing::FakeAppModel;
using testing::ManualScheduler;
using testing::saveScreenshot;
using Rows = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// The details rows are expected to turn this profile into "MacBook Air (13-inch, M3, 2024)" and
// "M3", so changing it means changing those expectations as well.
const MacHardwareProfile airM3{"Mac15,12", "arm64", "Apple M3"};
// A laptop that is no supported model: the usual case on Linux.
const MacHardwareProfile pcLaptop{"ThinkPad X1 Carbon Gen 11", "x86_64", "13th Gen Intel(R) Core(TM) i7-1365U"};

// Builds the state that follows a finished hardware check. A supported status also moves the step
// on to legalTerms, while an unsupported one leaves the default step, which is why the second step
// stays inactive there. The kind is read from state.hardwareStatus because status has been moved
// from by then.
OnboardingState checked(HardwareCheckStatus status, bool showsDetails = false) {
    OnboardingState state;
    state.hardwareStatus = std::move(status);
    state.hasCompletedHardwareCheck = true;
    state.showsHardwareDetails = showsDetails;
    if (state.hardwareStatus.kind() == HardwareCheckStatus::Kind::supported) {
        state.step = OnboardingStep::legalTerms;
    }
    return state;
}

// Starts from the empty snapshot and fills in the power part alone, enough for the Power row to
// read "Battery Power".
SystemContextSnapshot onBattery() {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.power = PowerContextSnapshot(true, PowerSourceKind::batteryPower, 71, false, false, false, 31.0,
                                         BatteryTemperatureLevel::normal);
    return context;
}

// A view shown as its window shows it, on virtual time.
struct Shown {
    FakeAppModel& model;
    // Declared before the view, so it is built first and destroyed last; the view is constructed
    // with it and may still need it while being torn down.
    ManualScheduler scheduler;
    OnboardingView view;

    // The view is shown before the constructor returns, so model.calls already holds the two
    // appearing calls when a test gets its Shown. State published before this point tests the
    // view's first read, and state published afterwards tests its reaction to a change. The height
    // is at least 520 and grows with the content: a needed height of 480 gives 520, one of 600
    // gives 600.
    explicit Shown(FakeAppModel& fakeModel, bool dark = false) : model(fakeModel), view(fakeModel, scheduler) {
        view.setPalette(testing::appearancePalette(dark));
        view.resize(OnboardingView::hostedWidth, std::max(520, view.heightForWidth(OnboardingView::hostedWidth)));
        view.show();
    }

    // With no position given, QTest clicks the centre of the widget.
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

TEST(OnboardingView, AppearingStartsTheCheckThenRefreshesTheContextPreviewEachTime) {
    FakeAppModel model;
    Shown shown(model);
    EXPECT_EQ(model.calls, (Texts{"startHardwareCheckIfNeeded()", "refreshSystemContextPreview()"}));
    shown.view.hide();
    shown.view.show();
    // Hiding records nothing and showing again repeats the pair, so 2 + 2 = 4 and index 2 is the
    // first call of the second appearance.
    EXPECT_EQ(model.calls.size(), 4u);
    EXPECT_EQ(model.calls[2], "startHardwareCheckIfNeeded()");
}

TEST(OnboardingView, FollowsTheHardwareCheckStates) {
    struct Case {
        const char* name;
        OnboardingState state;
        TimelineMarker marker;
        Texts lines;
        Rows details;
        bool secondStepActive;
    };
    // checked() has already set the step to legalTerms here, and just the completed flag is taken
    // back. The case shows that the step alone does not activate the second step.
    OnboardingState supportedButPending = checked(HardwareCheckStatus::supported(airM3), true);
    supportedButPending.hasCompletedHardwareCheck = false;
    OnboardingState checking;
    checking.showsHardwareDetails = true;
    const Case cases[] = {
        {"checking",
         checking,
         TimelineMarker::checking(),
         {"Checking this Mac..."},
         {{"Target", "MacBook Air M-series"}},
         false},
        {"supported",
         checked(HardwareCheckStatus::supported(airM3), true),
         TimelineMarker::complete(),
         {"M3 MacBook Air detected", "Thermal pressure monitoring available"},
         {{"Model", "MacBook Air (13-inch, M3, 2024)"}, {"Chip", "M3"}, {"Arch", "arm64"}, {"Power", "Battery Power"}},
         true},
        {"unsupported",
         checked(HardwareCheckStatus::unsupported(pcLaptop), true),
         TimelineMarker::failed(),
         {"Apple Silicon required", "Torrivane needs an Apple Silicon MacBook Air."},
         {{"Model", "ThinkPad X1 Carbon Gen 11"}, {"Chip", "Unknown"}, {"Arch", "x86_64"}, {"Power", "Battery Power"}},
         false},
        // Supported but not yet completed: still the spinner and one line.
        {"pending",
         supportedButPending,
         TimelineMarker::checking(),
         {"M3 MacBook Air detected"},
         {{"Model", "MacBook Air (13-inch, M3, 2024)"}, {"Chip", "M3"}, {"Arch", "arm64"}, {"Power", "Battery Power"}},
         false},
    };
    // The names bind by position, so they must stay in the order of Case's fields.
    for (const auto& [name, state, marker, lines, details, secondStepActive] : cases) {
        FakeAppModel model;
        // The context is published before the view exists and the state after it, so each pass
        // covers both the first read and a later update.
        model.publishSystemContextSnapshot(onBattery());
        Shown shown(model);
        model.publishOnboardingState(state);
        EXPECT_EQ(shown.view.hardwareStep()->markerView()->marker(), marker) << name;
        EXPECT_EQ(shown.view.statusLineTexts(), lines) << name;
        EXPECT_EQ(shown.view.detailRows(), details) << name;
        EXPECT_EQ(shown.view.legalStep()->isActive(), secondStepActive) << name;
        // The legal step keeps its complete marker even while the step is inactive; activity shows
        // in the opacity instead.
        EXPECT_EQ(shown.view.legalStep()->markerView()->marker(), TimelineMarker::complete()) << name;
        EXPECT_EQ(model.calls.size(), 2u) << name << ": syncing writes nothing back";
    }
}

TEST(OnboardingView, StateChangesEaseInTheSecondStepAndTheDetails) {
    FakeAppModel model;
    Shown shown(model);
    EXPECT_DOUBLE_EQ(shown.view.legalStep()->contentOpacity(), 0.48);
    model.publishOnboardingState(checked(HardwareCheckStatus::supported(airM3)));
    // The fade lasts 0.24 s, so this is its middle. The bounds below are wide because they should
    // hold whatever the easing curve, as long as the value lies between 0.48 and 1.
    shown.scheduler.advance(seconds(0.12));
    const double halfway = shown.view.legalStep()->contentOpacity();
    EXPECT_GT(halfway, 0.5);
    EXPECT_LT(halfway, 0.98);
    // 0.12 + 0.1201 = 0.2401 s, just past the end, so rounding cannot leave the fade a fraction
    // short of 1.0.
    shown.scheduler.advance(seconds(0.1201));
    EXPECT_DOUBLE_EQ(shown.view.legalStep()->contentOpacity(), 1.0);

    // The click goes through the model's flag and comes back as a state change. The details then
    // start fully transparent and take 0.16 s to appear.
    shown.click(shown.view.detailsButton());
    EXPECT_DOUBLE_EQ(shown.view.detailsOpacity(), 0.0);
    shown.scheduler.advance(seconds(0.1601));
    EXPECT_DOUBLE_EQ(shown.view.detailsOpacity(), 1.0);
    EXPECT_EQ(shown.scheduler.pendingCount(), 0u) << "nothing runs once the motion ends";
}

TEST(OnboardingView, ThePowerRowFollowsTheContextPreview) {
    FakeAppModel model;
    model.publishOnboardingState(checked(HardwareCheckStatus::unsupported(pcLaptop), true));
    Shown shown(model);
    // No context has been published yet, so the row shows its fallback text. The snapshot that
    // follows must update the row without the onboarding state being published again.
    EXPECT_EQ(shown.view.detailRows().back(),
              (std::pair<std::string, std::string>{"Power", "Power source unavailable"}));
    model.publishSystemContextSnapshot(onBattery());
    EXPECT_EQ(shown.view.detailRows().back().second, "Battery Power");
}

TEST(OnboardingView, TheDetailsDisclosureIsTheCoordinatorsFlagAndSurvivesReopening) {
    FakeAppModel model;
    {
        // The inner scope destroys the first view while the model lives on, so what carries over
        // to the next view can come from the model alone.
        Shown shown(model);
        EXPECT_TRUE(shown.view.detailRows().empty());
        EXPECT_EQ(shown.view.detailsButton()->chevronName(), "chevron.right");
        shown.click(shown.view.detailsButton());
        EXPECT_EQ(model.calls.back(), "setShowsHardwareDetails(true)");
        EXPECT_EQ(shown.view.detailRows(), (Rows{{"Target", "MacBook Air M-series"}}));
        EXPECT_EQ(shown.view.detailsButton()->chevronName(), "chevron.down");
    }
    // The window closed and opens again with a fresh view.
    model.publishOnboardingState(
        checked(HardwareCheckStatus::supported(airM3), model.onboardingState().showsHardwareDetails));
    Shown reopened(model);
    // Model, Chip, Arch and Power: the rows are open at once because the republished state carries
    // the flag set through the first view.
    EXPECT_EQ(reopened.view.detailRows().size(), 4u);
    EXPECT_FALSE(reopened.view.acceptedLegal()) << "the box starts unticked";
    reopened.click(reopened.view.detailsButton());
    EXPECT_EQ(model.calls.back(), "setShowsHardwareDetails(false)");
    EXPECT_TRUE(reopened.view.detailRows().empty());
}

TEST(OnboardingView, StartMonitoringWaitsForTheBoxAndAcceptsOnce) {
    for (auto status : {HardwareCheckStatus::supported(airM3), HardwareCheckStatus::unsupported(pcLaptop)}) {
        FakeAppModel model;
        model.publishOnboardingState(checked(status));
        Shown shown(model);
        auto* start = shown.view.startButton();
        EXPECT_FALSE(start->isEnabled());
        // A click on the disabled button. Had it been accepted, the count of acceptLegalTerms()
        // below would be 2 instead of 1.
        shown.click(start);
        shown.click(shown.view.acceptanceBox());
        EXPECT_TRUE(shown.view.acceptedLegal());
        EXPECT_TRUE(start->isEnabled());
        shown.click(shown.view.acceptanceBox());
        EXPECT_FALSE(start->isEnabled()) << "unticking disables it again";
        shown.click(shown.view.acceptanceBox());
        // On a machine that is not supported the terms can still be accepted.
        shown.click(start);
        EXPECT_EQ(std::count(model.calls.begin(), model.calls.end(), "acceptLegalTerms()"), 1);
        EXPECT_FALSE(model.calls.back().starts_with("set")) << "ticking the box is the view's own state";
        // The panel reacts to the published acceptance. isHidden() reports the panel's own hidden
        // flag, so it does not depend on whether the parent window is visible.
        model.publishLegalTermsAccepted(true);
        EXPECT_TRUE(shown.view.readyPanel()->isHidden()) << "nothing left to show once accepted";
    }
}

TEST(OnboardingView, TheLinkWordsOpenTheTermsAndThePrivacyPages) {
    FakeAppModel model;
    Shown shown(model);
    shown.click(shown.view.termsLink());
    shown.click(shown.view.privacyLink());
    const std::string terms = ProductInfo::siteURL("/terms").toString().toStdString();
    const std::string privacy = ProductInfo::siteURL("/privacy").toString().toStdString();
    // Two calls from appearing plus one for each link. ASSERT leaves the test on a mismatch, so
    // the indexing below cannot run past the end.
    ASSERT_EQ(model.calls.size(), 4u);
    EXPECT_EQ(model.calls[2], "openURL(" + terms + ")");
    EXPECT_EQ(model.calls[3], "openURL(" + privacy + ")");
    EXPECT_TRUE(terms.ends_with("/terms"));
    EXPECT_FALSE(shown.view.acceptedLegal()) << "the links do not tick the box";
}

TEST(OnboardingView, Screenshots) {
    struct State {
        const char* name;
        OnboardingState state;
        bool ticked;
    };
    OnboardingState checkingDetails;
    checkingDetails.showsHardwareDetails = true;
    const State states[] = {
        {"checking", OnboardingState{}, false},
        {"checking-details", checkingDetails, false},
        {"supported", checked(HardwareCheckStatus::supported(airM3)), false},
        {"supported-accepting", checked(HardwareCheckStatus::supported(airM3)), true},
        {"supported-details", checked(HardwareCheckStatus::supported(airM3), true), false},
        {"unsupported", checked(HardwareCheckStatus::unsupported(pcLaptop)), false},
        {"unsupported-details", checked(HardwareCheckStatus::unsupported(pcLaptop), true), true},
    };
    const QColor accent = QtTheme::color(Theme::Colors::flame);
    for (bool dark : {false, true}) {
        for (const auto& [name, state, ticked] : states) {
            FakeAppModel model;
            model.publishSystemContextSnapshot(onBattery());
            model.publishOnboardingState(state);
            Shown shown(model, dark);
            if (ticked) {
                shown.click(shown.view.acceptanceBox());
            }
            // Measured again because the constructor sized the view before it was shown and before
            // the box was ticked.
            shown.view.resize(OnboardingView::hostedWidth,
                              std::max(520, shown.view.heightForWidth(OnboardingView::hostedWidth)));
            const QImage image =
                saveScreenshot(shown.view, std::string("menubar-onboarding-") + name + (dark ? "-dark" : "-light"));
            const std::string where = std::string(name) + (dark ? " dark" : " light");

            // The start button's fill beside its label: the accent, or 48 % of it while
            // disabled, and the whole step at 48 % while it is inactive.
            auto* start = shown.view.startButton();
            // Eight pixels in from the left edge at half height, translated into the view's
            // coordinates because the image covers the whole view.
            const QPoint fillPoint = start->mapTo(&shown.view, QPoint(8, start->height() / 2));
            const QColor background = QtTheme::windowBackground(dark);
            const double stepOpacity = shown.view.legalStep()->isActive() ? 1.0 : 0.48;
            // The two factors multiply. Supported and unticked gives 0.48 * 1 = 0.48, checking
            // gives 0.48 * 0.48 = 0.2304, and the ticked unsupported case gives 1 * 0.48 = 0.48.
            const double fillOpacity = (ticked ? 1.0 : 0.48) * stepOpacity;
            EXPECT_TRUE(colorNear(image.pixelColor(fillPoint), blend(accent, fillOpacity, background), 4)) << where;

            // The step-2 marker is the lime disc in every state.
            auto* marker = shown.view.legalStep()->markerView();
            // Compared with the unblended lime even when the step is inactive, so the marker must
            // not fade along with the step's content.
            EXPECT_TRUE(colorNear(image.pixelColor(marker->mapTo(&shown.view, QPoint(4, 15))),
                                  QtTheme::color(Theme::Colors::lime)))
                << where;
            // Everything fits the 420 x 520 window unless the details are open.
            if (!state.showsHardwareDetails) {
                EXPECT_LE(shown.view.heightForWidth(OnboardingView::hostedWidth), 520) << where;
            }
        }
    }
}

} // namespace
} // namespace torrivane
