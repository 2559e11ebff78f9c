/*
 * Builds the onboarding column once and then mirrors the coordinator's state into it. Each
 * relevant signal leads to refresh, which rereads the whole state and updates the markers, status
 * lines, detail rows and the legal step. Clicks change nothing here directly, apart from the
 * acceptance box and the start button it enables; they call the coordinator, and the result
 * returns through its signals. The constructor has to create both steps' contents and the details
 * fade before the first refresh, which uses them all.
 */
#include "menubar/OnboardingView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "app/ProductInfo.h"
#include "app/QtScheduler.h"
#include "menubar/AcceptanceCheckBox.h"
#include "menubar/DetailRow.h"
#include "menubar/DisclosureButton.h"
#include "menubar/OnboardingProminentButton.h"
#include "menubar/StatusLineView.h"
#include "menubar/TimelineStepView.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/EaseInOutAnimation.h"
#include "settings/LinkButton.h"
#include "settings/PowerContextTexts.h"
#include "settings/SettingsDivider.h"
#include "settings/SymbolView.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Both conditions are needed: hardware already known as supported still counts as being checked
// until the completed flag is set.
bool isCompletedSupported(const OnboardingState& state) {
    return state.hardwareStatus.kind() == HardwareCheckStatus::Kind::supported && state.hasCompletedHardwareCheck;
}

// An unsupported result shows as failed whether or not the check is flagged as completed; anything
// else unfinished shows as checking.
TimelineMarker hardwareMarker(const OnboardingState& state) {
    if (isCompletedSupported(state)) {
        return TimelineMarker::complete();
    }
    if (state.hardwareStatus.kind() == HardwareCheckStatus::Kind::unsupported) {
        return TimelineMarker::failed();
    }
    return TimelineMarker::checking();
}

std::vector<std::pair<std::string, std::string>> detailRowsFor(const OnboardingState& state,
                                                               const SystemContextSnapshot& context) {
    const auto& profile = state.hardwareStatus.profile();
    // A finished check can still lack a profile, and the rows below dereference it, so that case
    // gets the placeholder row as well.
    if (state.hardwareStatus.kind() == HardwareCheckStatus::Kind::checking || !profile) {
        return {{"Target", "MacBook Air M-series"}};
    }
    // A model missing from the supported list has no display name, so its raw identifier is shown
    // instead. This happens for unsupported hardware that does have a profile.
    const auto model = SupportedMacBookAirModel::model(profile->modelIdentifier);
    return {
        {"Model", model ? std::string(model->displayName) : profile->modelIdentifier},
        {"Chip", profile->chipName()},
        {"Arch", profile->architecture},
        {"Power", powerSourceDescription(context.power)},
    };
}

// Sets zero margins in place of the platform's defaults; a caller that wants some sets them
// afterwards, as the details list does.
QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

OnboardingView::OnboardingView(AppModel& model, QWidget* parent)
    : OnboardingView(model, QtScheduler::shared(), parent) {}

OnboardingView::OnboardingView(AppModel& model, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(38, 76, 38, 38);
    root->setSpacing(16);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    auto* flame = new SymbolView(Theme::Symbols::app, 58, Theme::Colors::flame);
    // The glyph's ink fills about 58 points of its larger em square; the frame holds just the ink.
    flame->setFixedHeight(58);
    header->addWidget(flame, 0, Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* product =
        new TextLabel(QStringLiteral("Torrivane"), QtTheme::interFont(Theme::Fonts::bold, 26), ThemeColor::primary());
    product->setAlignment(Qt::AlignHCenter);
    names->addWidget(product);
    auto* tagline = new TextLabel(QStringLiteral("A tiny thermal assistant for fanless MacBook Airs."),
                                  QtTheme::font(Theme::Typography::body), ThemeColor::secondary(), 0);
    tagline->setAlignment(Qt::AlignHCenter);
    names->addWidget(tagline);
    header->addLayout(names);
    root->addLayout(header);

    // The divider below the header, 8 points further down.
    auto* dividerBox = new QVBoxLayout;
    dividerBox->setContentsMargins(0, 8, 0, 0);
    dividerBox->addWidget(new SettingsDivider);
    root->addLayout(dividerBox);

    // Timeline.
    auto* timeline = new QVBoxLayout;
    timeline->setSpacing(16);
    // The call to makeHardwareContent also sets the status line, button and details members that
    // the rest of the constructor and refresh rely on.
    hardwareStep_ = new TimelineStepView(TimelineMarker::checking(), QStringLiteral("Hardware check"), true,
                                         makeHardwareContent(), scheduler);
    timeline->addWidget(hardwareStep_);
    timeline->addWidget(new SettingsDivider);
    legalStep_ = new TimelineStepView(TimelineMarker::complete(), QStringLiteral("Terms and privacy"), false,
                                      makeLegalContent(scheduler), scheduler);
    timeline->addWidget(legalStep_);
    root->addLayout(timeline);
    // Takes up spare height, so the header and timeline stay at the top.
    root->addStretch(1);

    detailsEffect = new QGraphicsOpacityEffect(detailsList);
    // The effect is enabled just for the duration of a fade. While disabled, the list is drawn
    // directly and detailsOpacity reports 1.
    detailsEffect->setEnabled(false);
    detailsList->setGraphicsEffect(detailsEffect);
    // The last step, with progress 1, switches the effect off again.
    detailsFade = std::make_unique<EaseInOutAnimation>(scheduler, Theme::Motion::quick, [this](double progress) {
        detailsEffect->setOpacity(progress);
        detailsEffect->setEnabled(progress < 1.0);
    });

    // With side margins of 38, a width of 420 leaves 344 for the content.
    setFixedWidth(hostedWidth);
    refresh(false);
    connect(&model, &AppModel::onboardingStateChanged, this, [this] { refresh(true); });
    // Acceptance and power source changes replace values in place, so unlike a change of the
    // onboarding state they are not animated.
    connect(&model, &AppModel::legalTermsAcceptedChanged, this, [this] { refresh(false); });
    connect(&model, &AppModel::systemContextSnapshotChanged, this, [this] { refresh(false); });
}

// Defined here because the header only declares EaseInOutAnimation, and destroying the unique_ptr
// needs the complete type.
OnboardingView::~OnboardingView() = default;

QWidget* OnboardingView::makeHardwareContent() {
    auto* content = new QWidget;
    auto* layout = stack(content, 4);
    const auto& status = model_.onboardingState().hardwareStatus;
    statusLine = new StatusLineView(qt(status.title()), status);
    layout->addWidget(statusLine);
    // Starts without text; refresh decides whether it is shown and what it says.
    secondStatusLine = new StatusLineView(QString(), status);
    layout->addWidget(secondStatusLine);

    auto* disclosureBox = new QVBoxLayout;
    disclosureBox->setContentsMargins(0, 4, 0, 0);
    detailsButton_ = new DisclosureButton(QStringLiteral("Nerd details"));
    disclosureBox->addWidget(detailsButton_, 0, Qt::AlignLeading);
    layout->addLayout(disclosureBox);
    // The click flips the coordinator's flag and leaves the button alone. Its expanded state and
    // the rows follow in refresh, so the two cannot disagree.
    connect(detailsButton_, &QAbstractButton::clicked, this,
            [this] { model_.setShowsHardwareDetails(!model_.onboardingState().showsHardwareDetails); });

    detailsList = new QWidget;
    detailsLayout = stack(detailsList, 4);
    detailsLayout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(detailsList);
    return content;
}

QWidget* OnboardingView::makeLegalContent(Scheduler& scheduler) {
    auto* content = new QWidget;
    auto* layout = stack(content, 0);
    // A panel of its own inside the content lets refresh hide the whole step's body at once after
    // acceptance.
    readyPanel_ = new QWidget;
    auto* panel = stack(readyPanel_, 12);

    const QFont caption = QtTheme::font(Theme::Typography::caption);
    auto* acceptance = new QHBoxLayout;
    acceptance->setSpacing(3);
    acceptanceBox_ = new AcceptanceCheckBox(QStringLiteral("I accept the"), caption);
    acceptance->addWidget(acceptanceBox_, 0, Qt::AlignVCenter);
    termsLink_ = new LinkButton(QStringLiteral("Terms"), caption);
    acceptance->addWidget(termsLink_, 0, Qt::AlignVCenter);
    acceptance->addWidget(new TextLabel(QStringLiteral("and"), caption, ThemeColor::primary()), 0, Qt::AlignVCenter);
    privacyLink_ = new LinkButton(QStringLiteral("Privacy Policy"), caption);
    acceptance->addWidget(privacyLink_, 0, Qt::AlignVCenter);
    acceptance->addStretch(1);
    panel->addLayout(acceptance);
    connect(termsLink_, &QAbstractButton::clicked, this, [this] { model_.openURL(ProductInfo::siteURL("/terms")); });
    connect(privacyLink_, &QAbstractButton::clicked, this,
            [this] { model_.openURL(ProductInfo::siteURL("/privacy")); });

    startButton_ = new OnboardingProminentButton(QStringLiteral("Start Monitoring"), Theme::Symbols::app,
                                                 OnboardingProminentButtonStyle::Size::large, scheduler);
    panel->addWidget(startButton_);
    // The button is enabled exactly while the box is ticked. A disabled button emits no clicked
    // signal, so acceptLegalTerms cannot be reached from here with the box unticked.
    connect(acceptanceBox_, &QAbstractButton::toggled, startButton_, &QWidget::setEnabled);
    connect(startButton_, &QAbstractButton::clicked, this, [this] { model_.acceptLegalTerms(); });

    auto* note = new TextLabel(QStringLiteral("Torrivane stays in your menu bar and keeps thermal context local."),
                               caption, ThemeColor::secondary(), 0);
    note->setAlignment(Qt::AlignHCenter);
    panel->addWidget(note);
    layout->addWidget(readyPanel_);
    // toggled fires only on a change, so the state matching the initially unticked box has to be
    // set by hand.
    startButton_->setEnabled(false);
    return content;
}

bool OnboardingView::acceptedLegal() const {
    return acceptanceBox_->isChecked();
}

// Safe to call at any time after construction and as often as needed, since it derives everything
// from the current state and keeps none of its own. The flag affects the details fade and the
// legal step's activation.
void OnboardingView::refresh(bool animated) {
    const OnboardingState& state = model_.onboardingState();
    const HardwareCheckStatus& status = state.hardwareStatus;
    hardwareStep_->setMarker(hardwareMarker(state));
    statusLine->setLine(qt(status.title()), status);
    // The second line has three cases: a fixed text once the check has completed as supported, the
    // status message when unsupported, and hidden in between.
    if (isCompletedSupported(state)) {
        secondStatusLine->setLine(QStringLiteral("Thermal pressure monitoring available"), status);
        secondStatusLine->show();
    } else if (status.kind() == HardwareCheckStatus::Kind::unsupported) {
        secondStatusLine->setLine(qt(status.message()), status);
        secondStatusLine->show();
    } else {
        secondStatusLine->hide();
    }
    detailsButton_->setExpanded(state.showsHardwareDetails);
    // Closed details are passed as an empty list, which showDetails treats as the request to hide.
    showDetails(state.showsHardwareDetails ? detailRowsFor(state, model_.systemContextSnapshot())
                                           : std::vector<std::pair<std::string, std::string>>{},
                animated);
    // The terms can be reached only after the hardware has passed; with unsupported hardware the
    // step stays inactive.
    legalStep_->setActive(isCompletedSupported(state), animated);
    // Once accepted, the coordinator closes the window; the step has nothing left to show.
    readyPanel_->setVisible(!model_.legalTermsAccepted());
}

void OnboardingView::showDetails(const std::vector<std::pair<std::string, std::string>>& rows, bool animated) {
    // Must be worked out before setVisible changes the hidden flag. New rows for a list that is
    // already open do not count as opening, so they replace the old ones without a fade.
    const bool opens = detailsList->isHidden() && !rows.empty();
    detailsList->setVisible(!rows.empty());
    if (opens && animated) {
        // Fully transparent before the fade starts, so that the list does not flash at full
        // strength first.
        detailsEffect->setOpacity(0);
        detailsEffect->setEnabled(true);
        detailsFade->start();
    } else if (rows.empty()) {
        // Closing in mid-fade, say at 0.4, must stop the animation and switch the effect off, or a
        // later opening without animation would appear half transparent.
        detailsFade->stop();
        detailsEffect->setEnabled(false);
    }
    // Equal rows keep their widgets. This check comes after the visibility and fade handling,
    // which must happen either way.
    if (rows == shownDetails) {
        return;
    }
    // takeAt hands over the layout item, and the item does not own its widget, so both are
    // deleted. It returns null once the layout is empty, which ends the loop.
    while (auto* item = detailsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont caption = QtTheme::font(Theme::Typography::caption);
    for (const auto& [title, value] : rows) {
        detailsLayout->addWidget(new DetailRow(qt(title), qt(value), caption));
    }
    // Closing stores an empty list here, so the next opening always differs and builds its rows
    // afresh.
    shownDetails = rows;
}

std::vector<std::string> OnboardingView::statusLineTexts() const {
    std::vector<std::string> texts{statusLine->textLabel()->text().toStdString()};
    // Tests the line's own flag as set by refresh, so the result does not depend on the window
    // being on screen.
    if (!secondStatusLine->isHidden()) {
        texts.push_back(secondStatusLine->textLabel()->text().toStdString());
    }
    return texts;
}

std::vector<std::pair<std::string, std::string>> OnboardingView::detailRows() const {
    return detailsList->isHidden() ? std::vector<std::pair<std::string, std::string>>{} : shownDetails;
}

double OnboardingView::detailsOpacity() const {
    // A disabled effect keeps the opacity it last had, which says nothing about how the list is
    // drawn now.
    return detailsEffect->isEnabled() ? detailsEffect->opacity() : 1.0;
}

int OnboardingView::heightForWidth(int width) const {
    // The layout's total includes the root margins, 76 above and 38 below.
    return layout()->totalHeightForWidth(width);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the window opens: the check starts once per run, and the
    // context preview gives the "Power" row the current power source.
    if (!event->spontaneous()) {
        model_.startHardwareCheckIfNeeded();
        model_.refreshSystemContextPreview();
    }
}

void OnboardingView::paintEvent(QPaintEvent*) {
    // The appearance is looked up at each paint, so a switch between light and dark shows with the
    // next repaint.
    QPainter(this).fillRect(rect(), QtTheme::windowBackground(isDarkAppearance(*this)));
}

} // namespace torrivane
