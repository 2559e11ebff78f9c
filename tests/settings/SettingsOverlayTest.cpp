/*
 * Drives the confirmation card and the About panel with mouse and key events and checks what
 * reaches the page beneath. The fixture lays an InputRecorder under the overlays and gives it the
 * focus; a test then presents an overlay through SettingsTestHost, turns a button's centre into
 * root coordinates and clicks there through the native window. Results are read from the host's
 * overlay pointers and dismissCount, the recorder's counters and the calls kept by the fake model.
 * The SettingsAbout tests at the end need no window and call the static helpers directly.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "SettingsTestHost.h"
#include "app/ProductInfo.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/CapsuleButton.h"
#include "settings/SettingsAboutOverlay.h"
#include "settings/SettingsConfirmationOverlay.h"
#include "settings/TextLabel.h"
#include "support/FakeAppModel.h"
#include "support/Screenshot.h"

namespace torrivane {
namespace {

using testing::FakeAppModel;
using testing::SettingsTestHost;

// Stands for the page beneath: it counts what reaches it.
class InputRecorder : public QWidget {
public:
    // Makes the page a Tab stop, so a Tab press that got past an overlay could land on it.
    InputRecorder() { setFocusPolicy(Qt::StrongFocus); }
    int clicks = 0;
    int keys = 0;

protected:
    // The base handler is not called, so the press stays accepted and ends here instead of going
    // on to the parent.
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Each call makes a new id, so two cards in one test are distinct requests even when their text is
// the same.
SettingsConfirmation
confirmation(SettingsConfirmation::Role role, std::function<void()> action,
             std::string message = "This will restore Torrivane preferences and Launch at Login to defaults.") {
    return SettingsConfirmation{
        QUuid::createUuid(), "Reset Preferences?", std::move(message), "Reset Preferences", "Cancel", role,
        std::move(action)};
}

// `root` must be an ancestor of `widget`, as mapTo() requires.
QPoint centreInRoot(QWidget& widget, QWidget& root) {
    return widget.mapTo(&root, widget.rect().center());
}

// The click goes to the native window, not to a widget, so Qt's hit testing picks the topmost
// receiver as it does for a user. The root must have been shown, because windowHandle() is null
// before the native window exists.
void clickAt(QWidget& root, QPoint position) {
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, position);
    QCoreApplication::processEvents();
}

class SettingsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = host.setPage(new InputRecorder);
        host.root.show();
        // A fatal failure in SetUp keeps the test body from running, so no click is sent to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.root));
        // The page holds the focus before any card opens; otherwise a later check that it lost the
        // focus would prove nothing.
        page->setFocus();
    }

    // Declared before `host`, which keeps a reference to it: members are destroyed in reverse
    // order, so the model outlives the host.
    FakeAppModel model;
    SettingsTestHost host{model};
    // Owned by host.root once setPage() has added it to the layout.
    InputRecorder* page = nullptr;
};

TEST_F(SettingsOverlayTest, ConfirmRunsTheActionOnceAfterTheCardIsGone) {
    int runs = 0;
    bool cardWasGone = false;
    host.present(confirmation(SettingsConfirmation::Role::destructive, [&] {
        ++runs;
        // Read inside the action, since after the click both would be empty whichever came first,
        // the dismissal or the action.
        cardWasGone = !host.confirmationOverlay && !host.pendingConfirmation;
    }));
    ASSERT_TRUE(host.confirmationOverlay);
    clickAt(host.root, centreInRoot(*host.confirmationOverlay->confirmButton(), host.root));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(cardWasGone);
    // present() also drops any earlier card, but the count rises only if there was one, so this 1
    // comes from the confirm click.
    EXPECT_EQ(host.dismissCount, 1);
    EXPECT_EQ(page->clicks, 0);
}

TEST_F(SettingsOverlayTest, CancelOnlyDismisses) {
    int runs = 0;
    host.present(confirmation(SettingsConfirmation::Role::destructive, [&] { ++runs; }));
    clickAt(host.root, centreInRoot(*host.confirmationOverlay->cancelButton(), host.root));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(host.dismissCount, 1);
    EXPECT_FALSE(host.confirmationOverlay);
}

// Dismissal has to come before the action. The other way round, dropping the first card would take
// away the second one, which the action has just put in host.confirmationOverlay.
TEST_F(SettingsOverlayTest, AnActionMayPresentTheNextCard) {
    int secondRuns = 0;
    host.present(confirmation(SettingsConfirmation::Role::normal, [&] {
        host.present(confirmation(SettingsConfirmation::Role::normal, [&] { ++secondRuns; }));
    }));
    clickAt(host.root, centreInRoot(*host.confirmationOverlay->confirmButton(), host.root));
    ASSERT_TRUE(host.confirmationOverlay);
    EXPECT_TRUE(host.confirmationOverlay->isVisible());
    // The click that confirmed the first card must not also confirm the second, whose button may
    // lie at the same place.
    EXPECT_EQ(secondRuns, 0);
}

TEST_F(SettingsOverlayTest, TheDimmedAreaAndKeysChangeNothing) {
    int runs = 0;
    host.present(confirmation(SettingsConfirmation::Role::destructive, [&] { ++runs; }));
    // These two points lie ten units in from opposite corners of the 460 x 640 root.
    clickAt(host.root, QPoint(10, 10));
    clickAt(host.root, QPoint(450, 630));
    // A click on the card outside its buttons does nothing either.
    auto* card = host.confirmationOverlay->card();
    clickAt(host.root, card->mapTo(&host.root, QPoint(card->width() / 2, 20)));
    // Keys sent to the window go to whatever holds the focus, so this covers the usual shortcuts
    // for cancelling, accepting and pressing a button.
    QTest::keyClick(host.root.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(host.root.windowHandle(), Qt::Key_Return);
    QTest::keyClick(host.root.windowHandle(), Qt::Key_Space);
    // Tab may move the focus but not back to the page; the Space after it tries whichever widget
    // has the focus now.
    QTest::keyClick(host.root.windowHandle(), Qt::Key_Tab);
    EXPECT_FALSE(page->hasFocus());
    QTest::keyClick(host.root.windowHandle(), Qt::Key_Space);
    // Also a key sent straight to the control beneath that had the focus.
    QTest::keyClick(page, Qt::Key_Space);
    // Addressed to the page itself, so being covered by the overlay is not enough to keep this
    // click away.
    QTest::mouseClick(page, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(host.confirmationOverlay);
    EXPECT_TRUE(host.confirmationOverlay->isVisible());
    EXPECT_EQ(page->clicks, 0);
    EXPECT_EQ(page->keys, 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(host.dismissCount, 0);
    // Once the card is gone, the page gets its input again.
    clickAt(host.root, centreInRoot(*host.confirmationOverlay->cancelButton(), host.root));
    QCoreApplication::processEvents();
    clickAt(host.root, QPoint(10, 10));
    // Exactly one click also shows that the recorder does count, which gives the zeros above their
    // meaning.
    EXPECT_EQ(page->clicks, 1);
}

TEST_F(SettingsOverlayTest, ALongMessageGrowsTheCardAndIsNeverCut) {
    host.present(confirmation(SettingsConfirmation::Role::normal, [] {}));
    // Taken now because the next present() replaces this card and its height is lost.
    const int shortHeight = host.confirmationOverlay->card()->height();
    std::string message;
    for (int sentence = 0; sentence < 12; ++sentence) {
        message += "Every word of this explanation stays readable on the card. ";
    }
    host.present(confirmation(
        SettingsConfirmation::Role::normal, [] {}, message));
    auto* card = host.confirmationOverlay->card();
    EXPECT_GT(card->height(), shortHeight + 100);
    EXPECT_EQ(card->width(), 270);
    const auto texts = card->findChildren<TextLabel*>();
    ASSERT_EQ(texts.size(), 2);
    // The lines are joined with single spaces and the message ends in one, so both sides are
    // simplified before they are compared. Equal text means that no word was dropped or elided.
    EXPECT_EQ(texts[1]->lines(texts[1]->width()).join(' ').simplified(), QString::fromStdString(message).simplified());
    // geometry() is in parent coordinates, so this compares positions only while the label and the
    // button share a parent.
    EXPECT_LE(texts[1]->geometry().bottom(), host.confirmationOverlay->confirmButton()->geometry().top());
    testing::saveScreenshot(host.root, "settings-confirmation-longmessage-light");
}

TEST_F(SettingsOverlayTest, ConfirmButtonColoursFollowTheRole) {
    for (bool dark : {false, true}) {
        testing::applyAppearance(host.root, dark);
        host.present(confirmation(SettingsConfirmation::Role::destructive, [] {}));
        auto destructive = host.confirmationOverlay->confirmButton()->colors();
        EXPECT_EQ(destructive.text, QtTheme::color(Theme::Colors::systemRed, dark));
        // The colour is compared without its alpha, which the next line checks with a tolerance:
        // stored in 8 bits, 0.3 becomes 77/255, about 0.302.
        EXPECT_EQ(destructive.fill.rgb(), QtTheme::color(Theme::Colors::systemRed, dark).rgb());
        EXPECT_NEAR(destructive.fill.alphaF(), 0.3, 0.01);
        const QImage image = testing::saveScreenshot(host.root, std::string("settings-confirmation-reset-") +
                                                                    testing::appearanceName(dark));
        // The capsule left of its text is light red: red clearly above green and blue.
        auto* button = host.confirmationOverlay->confirmButton();
        const QColor capsule = image.pixelColor(button->mapTo(&host.root, QPoint(20, button->height() / 2)));
        // Over a neutral background a fill at alpha 0.3 keeps 0.3 of its red-green gap, so a
        // difference above 30 needs a gap above 100 in the fill itself.
        EXPECT_GT(capsule.red() - capsule.green(), 30) << testing::appearanceName(dark);

        // Replaces the destructive card, so `button` from above must not be used from here on.
        host.present(confirmation(SettingsConfirmation::Role::normal, [] {}));
        auto normal = host.confirmationOverlay->confirmButton()->colors();
        EXPECT_EQ(normal.text, QtTheme::primaryText(dark));
        // Graphite is looked up without the appearance: the normal fill is the same in light and
        // dark, and only the text changes.
        EXPECT_EQ(normal.fill.rgb(), QtTheme::color(Theme::Colors::graphite).rgb());
        EXPECT_NEAR(normal.fill.alphaF(), 0.95, 0.01);
        testing::saveScreenshot(host.root,
                                std::string("settings-confirmation-normal-") + testing::appearanceName(dark));
    }
}

TEST_F(SettingsOverlayTest, AboutShowsTheVersionAndOpensItsLinks) {
    for (bool dark : {false, true}) {
        testing::applyAppearance(host.root, dark);
        // presentAbout() does nothing while a panel is open, so each pass has to close its panel
        // or the next would test the old one.
        host.presentAbout();
        ASSERT_TRUE(host.aboutOverlay);
        testing::saveScreenshot(host.root, std::string("settings-about-") + testing::appearanceName(dark));
        auto* version = host.aboutOverlay->card()->findChild<TextLabel*>(QStringLiteral("version"));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text(), QStringLiteral("v") + QString::fromStdString(ProductInfo::version()));

        const auto links = host.aboutOverlay->card()->findChildren<SettingsAboutLink*>();
        ASSERT_EQ(links.size(), 3);
        // The link shows just the host name, while the click below opens the full address.
        EXPECT_EQ(links[2]->text(), ProductInfo::siteURL().host());
        // Drops what was recorded before, including the first pass's clicks, so the count of three
        // belongs to this pass.
        model.calls.clear();
        for (auto* link : links) {
            clickAt(host.root, centreInRoot(*link, host.root));
        }
        ASSERT_EQ(model.calls.size(), 3u);
        EXPECT_EQ(model.calls[2], "openURL(" + ProductInfo::siteURL().toString().toStdString() + ")");
        // Following a link leaves the panel open; only its close button takes it away below.
        EXPECT_TRUE(host.aboutOverlay && host.aboutOverlay->isVisible());

        clickAt(host.root, QPoint(10, 10));
        EXPECT_TRUE(host.aboutOverlay);
        clickAt(host.root, centreInRoot(*host.aboutOverlay->closeButton(), host.root));
        EXPECT_FALSE(host.aboutOverlay);
        EXPECT_EQ(page->clicks, 0);
    }
}

// A missing version and an empty one both give the fallback, and a call without an argument uses
// the product's own version.
TEST(SettingsAbout, VersionFallsBackWhenTheBuildHasNone) {
    EXPECT_EQ(SettingsAboutOverlay::versionString(std::nullopt), "0.1.0");
    EXPECT_EQ(SettingsAboutOverlay::versionString(std::string()), "0.1.0");
    EXPECT_EQ(SettingsAboutOverlay::versionString(std::string("2.3.1")), "2.3.1");
    EXPECT_EQ(SettingsAboutOverlay::versionString(), ProductInfo::version());
}

TEST(SettingsAbout, AnAddressThatDoesNotParseOpensNothing) {
    FakeAppModel model;
    for (const char* address : {"", "not a url", "http://exa mple.com", "://missing-scheme"}) {
        SettingsAboutLink::openURL(address, model);
    }
    EXPECT_TRUE(model.calls.empty());
    // A well-formed address is recorded by the same model, so the empty list above means refusal
    // and not a recorder that stays silent.
    SettingsAboutLink::openURL("https://example.com/profile", model);
    EXPECT_EQ(model.calls, std::vector<std::string>{"openURL(https://example.com/profile)"});
}

// The order matters to the panel's test as well, which takes the link at index 2 for the site.
TEST(SettingsAbout, LinksAreXThenLinkedInThenTheSite) {
    const auto links = SettingsAboutOverlay::links();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].icon->kind, SettingsAboutLink::Icon::Kind::x);
    EXPECT_EQ(links[1].icon->kind, SettingsAboutLink::Icon::Kind::linkedIn);
    EXPECT_EQ(links[2].icon->kind, SettingsAboutLink::Icon::Kind::system);
    EXPECT_EQ(links[2].icon->symbolName, "globe");
}

} // namespace
} // namespace torrivane
