#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace torrivane {

class AcceptanceCheckBox;
class EaseInOutAnimation;
class AppModel;
class DisclosureButton;
class LinkButton;
class OnboardingProminentButton;
class Scheduler;
class StatusLineView;
class TimelineStepView;

// The onboarding window's content: the product header and a two-step
// timeline, the hardware check (with its "Nerd details") and the acceptance
// of the terms and the privacy policy ending in "Start Monitoring". It shows
// the coordinator's onboarding state and writes to the coordinator only from
// the user's clicks. The acceptance box is the view's own and starts unticked.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr int hostedWidth = 420;

    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);
    OnboardingView(AppModel& model, Scheduler& scheduler, QWidget* parent = nullptr);
    ~OnboardingView() override;

    bool acceptedLegal() const;

    TimelineStepView* hardwareStep() const { return hardwareStep_; }
    TimelineStepView* legalStep() const { return legalStep_; }
    // The texts of the hardware check's visible status lines.
    std::vector<std::string> statusLineTexts() const;
    DisclosureButton* detailsButton() const { return detailsButton_; }
    // The visible "Nerd details" rows as title and value; empty while hidden.
    std::vector<std::pair<std::string, std::string>> detailRows() const;
    // The details list's opacity: it fades in when it opens.
    double detailsOpacity() const;
    AcceptanceCheckBox* acceptanceBox() const { return acceptanceBox_; }
    LinkButton* termsLink() const { return termsLink_; }
    LinkButton* privacyLink() const { return privacyLink_; }
    OnboardingProminentButton* startButton() const { return startButton_; }
    QWidget* readyPanel() const { return readyPanel_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHardwareContent();
    QWidget* makeLegalContent(Scheduler& scheduler);
    // Changes of the onboarding state animate; the first showing does not.
    void refresh(bool animated);
    void showDetails(const std::vector<std::pair<std::string, std::string>>& rows, bool animated);

    AppModel& model_;
    TimelineStepView* hardwareStep_ = nullptr;
    TimelineStepView* legalStep_ = nullptr;
    StatusLineView* statusLine = nullptr;
    StatusLineView* secondStatusLine = nullptr;
    DisclosureButton* detailsButton_ = nullptr;
    QWidget* detailsList = nullptr;
    QVBoxLayout* detailsLayout = nullptr;
    QGraphicsOpacityEffect* detailsEffect = nullptr;
    std::unique_ptr<EaseInOutAnimation> detailsFade;
    std::vector<std::pair<std::string, std::string>> shownDetails;
    AcceptanceCheckBox* acceptanceBox_ = nullptr;
    LinkButton* termsLink_ = nullptr;
    LinkButton* privacyLink_ = nullptr;
    OnboardingProminentButton* startButton_ = nullptr;
    QWidget* readyPanel_ = nullptr;
};

} // namespace torrivane
