/*
 * Checks the small widgets that settings pages are made of, from row labels and help popovers to
 * switches, buttons and the hand cursor. Behaviour is read from state, signals and recorded calls,
 * text layout from the lines a label reports for a given width, and drawing from single pixels of
 * a screenshot compared within a tolerance. Switches take a ManualScheduler, so a test steps
 * through an animation itself instead of waiting. The last test puts the rows together in one
 * section and checks the combined layout in light and dark.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "menubar/theme/qt/QtTheme.h"
#include "settings/CompactButton.h"
#include "settings/PointingHandCursor.h"
#include "settings/RowLabel.h"
#include "settings/SettingsControlRow.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsHelpButton.h"
#include "settings/SettingsHelpContent.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsToggleRow.h"
#include "settings/TextLabel.h"
#include "support/Appearance.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"
#include "support/PixelProbes.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::AppearanceHost;
using testing::ManualScheduler;
using testing::saveScreenshot;

// Sends the event straight to the widget and returns once it is handled; the real pointer does not
// move, so the result does not depend on where it is.
void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &enter);
}

void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

using testing::blend;

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 3) {
    // The default tolerance suits flat colours; callers comparing blended or translucent pixels
    // pass 4 or 6 to absorb rounding.
    return testing::colorNear(actual, expected, tolerance);
}

// The two optional texts follow different rules: an empty detail counts as none, while an empty
// help text still gets its button.
TEST(RowLabel, ShowsTheDetailLineOnlyForANonEmptyDetailAndAHelpButtonForAnyHelpText) {
    struct Case {
        std::optional<QString> detail;
        std::optional<QString> help;
        bool showsDetail;
        bool showsHelp;
    };
    // The second case holds the difference: both texts are present but empty, which gives no
    // detail line and yet a help button.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {QString(), QString(), false, true},
        {QStringLiteral("Uses more energy"), std::nullopt, true, false},
        {QStringLiteral("Uses more energy"), QStringLiteral("Why"), true, true},
    };
    for (const auto& [detail, help, showsDetail, showsHelp] : cases) {
        RowLabel label(QStringLiteral("Sensors"), "thermometer.medium", detail, help);
        EXPECT_EQ(label.detailLabel() != nullptr, showsDetail) << detail.value_or("-").toStdString();
        EXPECT_EQ(label.helpButton() != nullptr, showsHelp) << help.value_or("-").toStdString();
        if (label.helpButton()) {
            EXPECT_EQ(label.helpButton()->toolTip(), *help);
            EXPECT_EQ(label.helpButton()->accessibleName(), "Help");
        }
    }
}

TEST(RowLabel, CutsALongTitleToOneLineAndWrapsALongDetailOntoTwo) {
    const QString longText =
        QStringLiteral("Thermal pressure and temperature sensors are read once per cycle and shown in the menu bar");
    RowLabel label(longText, "cpu", longText + QStringLiteral(" with every sample kept for the chart"));
    // lines() lays the text out for the width it is given, so the label needs neither a size nor a
    // window.
    const QStringList title = label.titleLabel()->lines(160);
    ASSERT_EQ(title.size(), 1);
    EXPECT_TRUE(title.front().endsWith(QStringLiteral("…")));

    const QStringList detail = label.detailLabel()->lines(160);
    ASSERT_EQ(detail.size(), 2);
    EXPECT_TRUE(detail.back().endsWith(QStringLiteral("…")));
    // Measured with the label's own font, since another one would give other widths. The last line
    // is checked with its ellipsis included.
    const QFontMetrics metrics(label.detailLabel()->font());
    for (const QString& line : detail) {
        EXPECT_LE(metrics.horizontalAdvance(line), 160) << line.toStdString();
    }
    // The height is exactly two font heights, with no extra space between the lines.
    EXPECT_EQ(label.detailLabel()->heightForWidth(160), 2 * metrics.height());
    // A short detail keeps one line and no ellipsis.
    RowLabel shortLabel(QStringLiteral("Dock"), "dock.rectangle", QStringLiteral("Shown"));
    EXPECT_EQ(shortLabel.detailLabel()->lines(160), QStringList{QStringLiteral("Shown")});
}

TEST(SettingsHelpContent, WrapsTheWholeMessageWithin210PointsWhateverItsLength) {
    // One, four and twenty sentences: the popover grows in height with its text and, unlike a
    // row's detail, has no line limit.
    for (int repeats : {1, 4, 20}) {
        QString message;
        for (int index = 0; index < repeats; ++index) {
            message += QStringLiteral("Temperature sensors may wake the machine more often. ");
        }
        // The trailing space would not survive wrapping, and the joined lines could then never
        // equal the message.
        message = message.trimmed();
        SettingsHelpContent content(message);
        const QStringList lines = content.messageLabel()->lines(SettingsHelpContent::textWidth);
        // Joining with single spaces gives back the exact message only if each break fell at a
        // space and nothing was elided.
        EXPECT_EQ(lines.join(' '), message) << repeats;
        const QFontMetrics metrics(content.messageLabel()->font());
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), SettingsHelpContent::textWidth);
        }
        // The literal 210 pins the value of textWidth, which the lines above only use.
        EXPECT_EQ(content.messageLabel()->width(), 210);
        EXPECT_EQ(content.width(), 210 + 24);
        // Padding adds 24 to the width and 16 to the height. Three lines in a font 15 high, for
        // example, give 3 * 15 + 16 = 61.
        EXPECT_EQ(content.height(), int(lines.size()) * metrics.height() + 16);
    }
}

TEST(SettingsHelpButton, ClickingTwiceOpensAndClosesThePopoverWithTheTooltipText) {
    QWidget window;
    auto* button = new SettingsHelpButton(QStringLiteral("Shown in the menu bar."), &window);
    window.show();
    // Connected before the first click, so the spy sees the opening as well as the closing.
    QSignalSpy presented(button, &SettingsHelpButton::presentedChanged);
    button->click();
    ASSERT_TRUE(button->isPresented());
    ASSERT_NE(button->popover(), nullptr);
    const auto* content = button->popover()->findChild<SettingsHelpContent*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->messageLabel()->text(), button->toolTip());
    button->click();
    EXPECT_FALSE(button->isPresented());
    // One signal for opening and one for closing, with no repeats in between.
    EXPECT_EQ(presented.count(), 2);
}

TEST(SettingsHelpButton, ClosingThePopoverElsewhereResetsTheButton) {
    QWidget window;
    auto* button = new SettingsHelpButton(QStringLiteral("Help"), &window);
    window.show();
    button->click();
    ASSERT_NE(button->popover(), nullptr);
    // Closes the popover without going through the button, which has to notice by itself. If it
    // still thought it was open, the next click would close instead of open.
    button->popover()->close();
    EXPECT_FALSE(button->isPresented());
    button->click();
    EXPECT_TRUE(button->isPresented());
    // Closes the popover again so that none is left open when the window is destroyed.
    button->click();
}

TEST(SettingsSwitch, AClickSlidesTheKnobAcrossTheTrackInTheQuickMotion) {
    ManualScheduler scheduler;
    SettingsSwitch toggle(false, scheduler);
    toggle.show();
    QSignalSpy flipped(&toggle, &SettingsSwitch::toggledByUser);
    // At rest when off the knob starts at x = 2; when on it starts at 22, so it travels 20 units.
    EXPECT_EQ(toggle.knobRect(), QRectF(2, 2, 16, 16));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(flipped.count(), 1);
    EXPECT_TRUE(flipped.front().front().toBool());
    // The value and the signal change at once with the click, while the knob still stands at its
    // start: the motion only follows the state.
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.knobPosition(), 0);
    scheduler.advance(seconds(0.08));
    // Half of the 0.16 s has passed. The wide range leaves the easing curve open and asks only
    // that the knob is on its way.
    EXPECT_GT(toggle.knobPosition(), 0.2);
    EXPECT_LT(toggle.knobPosition(), 0.8);
    // Virtual dates are doubles near 1.8e9 s: allow their rounding past 0.16 s.
    scheduler.advance(seconds(0.0801));
    EXPECT_EQ(toggle.knobRect(), QRectF(22, 2, 16, 16));
    // A finished motion leaves nothing scheduled, so an idle switch causes no more work.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(SettingsSwitch, TrackIsTheAccentWhenOnAndSlateWhenOff) {
    for (bool on : {true, false}) {
        SettingsSwitch toggle(on);
        const QImage image = saveScreenshot(toggle, on ? "settings-switch-on" : "settings-switch-off");
        // Inside the track, beside the knob.
        const QPoint probe = on ? QPoint(6, 10) : QPoint(34, 10);
        // When on, the knob covers x = 22 to 38, so x = 6 shows the track; when off it covers 2 to
        // 18, so 34 does.
        EXPECT_TRUE(near(image.pixelColor(probe), QtTheme::color(on ? Theme::Colors::flame : Theme::Colors::slate)));
        // The knob's centre is its left edge plus half of its 16 units: 22 + 8 = 30 when on, 2 + 8
        // = 10 when off.
        const QPoint knob = on ? QPoint(30, 10) : QPoint(10, 10);
        EXPECT_TRUE(near(image.pixelColor(knob), QtTheme::color(Theme::Colors::knob)));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners are outside the capsule";
    }
}

// setOn() is the owner's way in. It places the knob at its end at once and emits nothing, so an
// owner that shows a value does not get it back as a user's change.
TEST(SettingsSwitch, ShowingAnOwnersValueReportsNothingAndDoesNotAnimate) {
    ManualScheduler scheduler;
    SettingsSwitch toggle(false, scheduler);
    QSignalSpy flipped(&toggle, &SettingsSwitch::toggledByUser);
    toggle.setOn(true);
    EXPECT_EQ(toggle.knobPosition(), 1);
    EXPECT_EQ(flipped.count(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(SettingsToggleRow, OnlyTheSwitchFlipsTheValue) {
    ManualScheduler scheduler;
    SettingsToggleRow row(QStringLiteral("Show Dock icon"), QStringLiteral("Help"), "dock.rectangle", false, scheduler);
    // The switch is placed by the row's layout, so the row needs a real width before positions are
    // checked or clicked.
    row.resize(400, 30);
    row.show();
    QSignalSpy flipped(&row, &SettingsToggleRow::toggledByUser);
    QTest::mouseClick(row.label()->titleLabel(), Qt::LeftButton);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(100, 15));
    EXPECT_EQ(flipped.count(), 0);
    // A switch 40 wide at the right edge of a 400 wide row starts at 360; one unit of slack is
    // allowed.
    EXPECT_GE(row.toggle()->x(), 400 - 40 - 1);
    QTest::mouseClick(row.toggle(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(flipped.count(), 1);
    EXPECT_TRUE(row.isOn());
}

TEST(SettingsToggleRow, ABoundRowShowsThePreferenceAndSetsItOnlyWhenFlipped) {
    ManualScheduler scheduler;
    testing::FakeAppModel model;
    // Set before binding, so the row's first value has to come from the model and not from the
    // `false` given to the constructor.
    model.settings_.showDockIcon = true;
    SettingsToggleRow row(QStringLiteral("Show Dock icon"), QString(), "dock.rectangle", false, scheduler);
    row.bindPreference(model, &AppModel::showDockIcon, &AppModel::setShowDockIcon, &AppModel::showDockIconChanged);
    row.show();
    EXPECT_TRUE(row.isOn());
    // Only the signal is sent and the stored setting stays true, so the row has to take the value
    // the signal carries.
    emit model.showDockIconChanged(false);
    EXPECT_FALSE(row.isOn());
    EXPECT_TRUE(model.calls.empty()) << "showing a published value writes nothing back";
    QTest::mouseClick(row.toggle(), Qt::LeftButton, {}, QPoint(20, 10));
    // The signal left the row off, so the click turns it on and makes a single write with the new
    // value.
    EXPECT_EQ(model.calls, std::vector<std::string>{"setShowDockIcon(true)"});
    EXPECT_TRUE(row.isOn());
    // The switch carries no text of its own, so assistive tools get the row's title as its name.
    EXPECT_EQ(row.toggle()->accessibleName(), "Show Dock icon");
}

TEST(CompactButton, ADisabledButtonIsDrawnAt62PercentIgnoresClicksAndShowsTheArrow) {
    int runs = 0;
    QWidget window;
    // A fixed light palette keeps the drawing independent of the system's appearance.
    window.setPalette(testing::appearancePalette(false));
    auto* button = new CompactButton(
        QStringLiteral("Export Logs"), CompactButton::Role::normal, true, [&] { ++runs; }, &window);
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    // Sent by hand, so the enter event reaches the button even though it is disabled, and the
    // cursor must still stay an arrow.
    hover(*button);
    EXPECT_NE(button->cursor().shape(), Qt::PointingHandCursor);

    const QImage disabled = saveScreenshot(*button, "settings-compact-button-disabled");
    QColor graphite = QtTheme::color(Theme::Colors::graphite);
    // The pill's fill alone: graphite at 0.86, then the whole button at 0.62.
    EXPECT_NEAR(disabled.pixelColor(3, 11).alphaF(), 0.86 * 0.62, 0.02);
    EXPECT_TRUE(near(disabled.pixelColor(3, 11).toRgb(), graphite, 4));

    // The same button is used again, so the one run counted below shows that the earlier click was
    // dropped and not kept for later.
    button->setDisabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    const QImage enabled = saveScreenshot(*button, "settings-compact-button-enabled");
    EXPECT_NEAR(enabled.pixelColor(3, 11).alphaF(), 0.86, 0.02);
    EXPECT_EQ(button->height(), 22);
}

TEST(CompactButton, TextAndFillFollowRoleAndAppearance) {
    struct Case {
        CompactButton::Role role;
        bool dark;
        QColor text;
        QColor fill;
    };
    // Normal buttons keep the graphite fill in both appearances and change only their text;
    // destructive ones use the appearance's red for text and fill alike.
    const QColor graphite = QtTheme::color(Theme::Colors::graphite);
    const Case cases[] = {
        {CompactButton::Role::normal, false, Qt::white, graphite},
        {CompactButton::Role::normal, true, QtTheme::primaryText(true), graphite},
        {CompactButton::Role::destructive, false, QtTheme::color(Theme::Colors::systemRed, false),
         QtTheme::color(Theme::Colors::systemRed, false)},
        {CompactButton::Role::destructive, true, QtTheme::color(Theme::Colors::systemRed, true),
         QtTheme::color(Theme::Colors::systemRed, true)},
    };
    for (const auto& [role, dark, text, fill] : cases) {
        // A title of one full block puts solid text at the centre of the pill.
        auto* button = new CompactButton(QStringLiteral("█"), role, false, {});
        AppearanceHost host(button, dark);
        // With the host at the button's own size, points in the screenshot are the button's points
        // too.
        host.resize(button->sizeHint());
        const QImage image = saveScreenshot(host, "settings-compact-button-probe");
        const QColor background = QtTheme::windowBackground(dark);
        // The expected colour is the fill mixed over the window background, at 0.86 for normal and
        // 0.16 for destructive. A channel of 200 at 0.16 over 240, for example, gives 32 + 201.6 =
        // 233.6.
        const QColor pill = blend(fill.toRgb(), role == CompactButton::Role::normal ? 0.86 : 0.16, background);
        EXPECT_TRUE(near(image.pixelColor(2, 11), pill, 4)) << int(role) << dark;
        // The text may be translucent as well, so it is mixed over the pill already computed. Two
        // mixes in a row round twice, hence the wider tolerance.
        EXPECT_TRUE(near(image.pixelColor(button->width() / 2, 11), blend(text, text.alphaF(), pill), 6))
            << int(role) << dark;
    }
}

TEST(PointingHandCursor, FollowsHoverEnabledStateAndVisibility) {
    QWidget window;
    auto* control = new QWidget(&window);
    auto* cursor = PointingHandCursor::attach(control);
    window.show();

    hover(*control);
    EXPECT_TRUE(cursor->isHovering());
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    hover(*control);
    // The second enter finds the hand already set, so the count stays at one.
    EXPECT_EQ(cursor->cursorChangeCount(), 1) << "moving within the control sets nothing again";

    // Disabling, hiding and leaving each end the hover and bring the arrow back, although no leave
    // event is sent for the first two.
    control->setEnabled(false);
    EXPECT_FALSE(cursor->isHovering());
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    control->setEnabled(true);
    EXPECT_FALSE(cursor->isHovering()) << "becoming enabled waits for the next hover";
    hover(*control);
    EXPECT_TRUE(cursor->isHovering());

    control->hide();
    EXPECT_FALSE(cursor->isHovering());
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    control->show();
    // A fresh hover is needed here, or the leave after it would have nothing to undo.
    hover(*control);
    leave(*control);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    hover(*control);
    // Deleted while hovered, the case in which a cursor set for the whole application would stay
    // behind.
    delete control;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hand never outlives its control";
}

// A page built of every shared row, as the settings tabs use them.
QWidget* sampleSection(Scheduler& scheduler) {
    // The order of the rows matters to the test below: it takes the first switch as one that is
    // on, the third label as the one with the wrapping detail and the fourth as the one with the
    // long title. The section has no parent yet, so the caller takes it over.
    auto* section = new SettingsSection(QStringLiteral("General"), "gearshape", 12);
    section->addContent(new SettingsToggleRow(QStringLiteral("Show Dock icon"),
                                              QStringLiteral("Keeps Torrivane in the Dock and the app switcher."),
                                              "dock.rectangle", true, scheduler));
    section->addContent(new SettingsToggleRow(QStringLiteral("Launch at login"), QString(), "power", false, scheduler));
    section->addContent(new SettingsDivider);
    section->addContent(new SettingsControlRow(
        QStringLiteral("Diagnostic logs"), "doc.text",
        QStringLiteral("Keeps a local record of sensor reads and decisions for support. Nothing leaves this Mac "
                       "unless you export it yourself."),
        QStringLiteral("Help"),
        new CompactButton(QStringLiteral("Export Logs"), CompactButton::Role::normal, false, {})));
    section->addContent(new SettingsControlRow(
        QStringLiteral("A title that is far too long to fit beside its control in this row"), "hammer", std::nullopt,
        std::nullopt, new CompactButton(QStringLiteral("Reset to Defaults"), CompactButton::Role::normal, true, {})));
    section->addContent(new SettingsControlRow(
        QStringLiteral("Force quit"), "xmark.circle.fill", QStringLiteral("Unsaved work is lost."), std::nullopt,
        new CompactButton(QStringLiteral("Force Quit App"), CompactButton::Role::destructive, false, {})));
    return section;
}

TEST(SettingsRows, Screenshots) {
    for (bool dark : {false, true}) {
        // Declared before the host, so it is destroyed after it and outlives the switches that
        // were given it.
        ManualScheduler scheduler;
        AppearanceHost host(sampleSection(scheduler), dark, 24);
        // heightForWidth() is negative when a layout's height does not depend on its width; the
        // size hint serves then.
        host.resize(460, host.heightForWidth(460) > 0 ? host.heightForWidth(460) : host.sizeHint().height());
        host.show();
        const QImage image = saveScreenshot(host, dark ? "settings-rows-section-dark" : "settings-rows-section-light");
        auto* switchOn = host.findChildren<SettingsSwitch*>().front();
        // The same spot as in the switch's own test, left of a knob that is on, mapped into the
        // host's coordinates.
        const QPoint trackPoint = switchOn->mapTo(&host, QPoint(6, 10));
        EXPECT_TRUE(near(image.pixelColor(trackPoint), QtTheme::color(Theme::Colors::flame)));
        // Rows keep their controls inside the width, the long title cut short.
        for (auto* button : host.findChildren<CompactButton*>()) {
            // The host's margin is 24, so no button may reach past x = 460 - 24 = 436, not even
            // the one beside the overlong title.
            EXPECT_LE(button->mapTo(&host, QPoint(button->width(), 0)).x(), 460 - 24);
        }
        // The wrapping detail gets the height of its two lines.
        auto* detail = host.findChildren<RowLabel*>()[2]->detailLabel();
        // The layout has to ask for the height at the width the label really got; a height taken
        // from another width could cut the second line.
        EXPECT_EQ(detail->height(), detail->heightForWidth(detail->width()));
        EXPECT_EQ(detail->lines(detail->width()).size(), 2);
        auto* longTitle = host.findChildren<RowLabel*>()[3]->titleLabel();
        EXPECT_TRUE(longTitle->lines(longTitle->width()).front().endsWith(QStringLiteral("…")));

        SettingsHelpContent help(QStringLiteral("Temperature sensors are read through the kernel's hardware "
                                                "monitors. Reading them more often uses a little more energy."));
        // This widget is not a child of the host and does not inherit its palette, so it is set
        // here.
        help.setPalette(testing::appearancePalette(dark));
        saveScreenshot(help, dark ? "settings-help-popover-dark" : "settings-help-popover-light");
    }
}

} // namespace
} // namespace torrivane
