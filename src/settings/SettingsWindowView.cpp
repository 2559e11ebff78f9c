/*
 * Hosts the settings tabs and the two overlays that pages can open over them. A tab click goes
 * through selectTab to showPage, which updates the header and buttons and swaps in a page from the
 * factory. Each page receives presenters, callbacks that lead back to presentConfirmation and
 * presentAbout. Closing an overlay clears its pointer first hand, in the dismiss methods, and
 * leaves the widget to removeOverlay, which deletes it once it has faded.
 */
#include "settings/SettingsWindowView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/CPUSettingsTab.h"
#include "settings/InfoSettingsTab.h"
#include "settings/MonitoringSettingsTab.h"
#include "settings/OverlayTransition.h"
#include "settings/SettingsAboutOverlay.h"
#include "settings/SettingsConfirmationOverlay.h"
#include "settings/SettingsTabButton.h"
#include "settings/SystemSettingsTab.h"
#include "settings/TextLabel.h"

namespace torrivane {
namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

SettingsWindowView::PageFactory SettingsWindowView::standardPages(AppModel& model, Scheduler& scheduler,
                                                                  const ApplicationIconSource* icons) {
    // The factory holds references to the model and the scheduler and a plain pointer to the
    // icons, so all three must outlive it and the pages it builds.
    return [&model, &scheduler, icons](SettingsTab tab, const SettingsPresenters& presenters) -> QWidget* {
        switch (tab) {
        case SettingsTab::thermal:
            return new InfoSettingsTab(model);
        case SettingsTab::monitoring:
            return new MonitoringSettingsTab(model);
        case SettingsTab::cpu:
            return new CPUSettingsTab(model, scheduler, presenters, icons);
        case SettingsTab::system:
            return new SystemSettingsTab(model, presenters, scheduler);
        }
        // Only a value outside the enum gets here, and it receives the Info page.
        return new InfoSettingsTab(model);
    };
}

SettingsWindowView::SettingsWindowView(AppModel& model, Scheduler& scheduler, PageFactory pages, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), pages_(std::move(pages)) {
    resize(windowSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new TextLabel({}, QtTheme::interFont(Theme::Fonts::bold, 13), ThemeColor::secondary());
    header_->setAlignment(Qt::AlignHCenter);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(4);
    column->addWidget(header_);
    column->addSpacing(8);

    auto* tabBar = new QHBoxLayout;
    tabBar->setSpacing(8);
    tabBar->addStretch(1);
    for (std::size_t index = 0; index < allSettingsTabs.size(); ++index) {
        const SettingsTab tab = allSettingsTabs[index];
        auto* button = new SettingsTabButton(tab);
        // The tab is captured by value, so each button keeps its own tab after the loop has moved
        // on.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        tabBar->addWidget(button);
        tabButtons_[index] = button;
    }
    tabBar->addStretch(1);
    column->addLayout(tabBar);

    pageSlot = new QVBoxLayout;
    pageSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pageSlot, 1);
    // Comes last because showPage uses the header, every tab button and the page slot. It is
    // called directly since selectTab would return early for the tab that is already the initial
    // one.
    showPage();
}

SettingsWindowView::~SettingsWindowView() = default;

bool SettingsWindowView::isAboutPresented() const {
    return aboutOverlay_ != nullptr;
}

SettingsConfirmationOverlay* SettingsWindowView::confirmationOverlay() const {
    return confirmationOverlay_;
}

SettingsAboutOverlay* SettingsWindowView::aboutOverlay() const {
    return aboutOverlay_;
}

void SettingsWindowView::selectTab(SettingsTab tab) {
    // Choosing the current tab again keeps its page, and with it the page's state, instead of
    // rebuilding it.
    if (tab == selectedTab_) {
        return;
    }
    selectedTab_ = tab;
    showPage();
}

void SettingsWindowView::showPage() {
    header_->setText(qt(title(selectedTab_)));
    for (auto* button : tabButtons_) {
        button->setSelected(button->tab() == selectedTab_);
    }
    if (page_) {
        // The old page may be the one whose click changed the tab.
        page_->hide();
        // Deletion waits for the event loop, so a handler of the old page that is still running
        // can finish. Hiding the page first frees its place in the layout for the new one.
        page_->deleteLater();
    }
    // An empty factory gives a blank page. A factory that is set must return a widget, because the
    // result is used without a null check.
    page_ = pages_ ? pages_(selectedTab_, presenters()) : new QWidget;
    pageSlot->addWidget(page_);
    page_->show();
    // The overlays stay above the new page.
    if (confirmationOverlay_) {
        confirmationOverlay_->raise();
    }
    if (aboutOverlay_) {
        // Raised after the confirmation, so the About panel ends on top when both are shown.
        aboutOverlay_->raise();
    }
}

SettingsPresenters SettingsWindowView::presenters() {
    // A page may keep its presenters longer than this view lives; the guarded pointer then turns
    // their calls into no-ops.
    QPointer<SettingsWindowView> self(this);
    SettingsPresenters result;
    result.presentConfirmation = [self](SettingsConfirmation confirmation) {
        if (self) {
            self->presentConfirmation(std::move(confirmation));
        }
    };
    result.presentAbout = [self] {
        if (self) {
            self->presentAbout();
        }
    };
    return result;
}

void SettingsWindowView::presentConfirmation(SettingsConfirmation confirmation) {
    // The earlier card fades out on its own while the new one takes over the pointer, so for a
    // moment both can be visible.
    if (confirmationOverlay_) {
        removeOverlay(confirmationOverlay_);
    }
    // The id has to be read before the confirmation is moved into the overlay below.
    confirmationID = confirmation.id;
    auto* overlay = new SettingsConfirmationOverlay(
        std::move(confirmation), [this] { dismissConfirmation(); }, this);
    confirmationOverlay_ = overlay;
    // Sized before it is first shown, so the overlay covers the view from its first frame.
    overlay->setGeometry(rect());
    overlay->show();
    OverlayTransition::enter(*overlay, scheduler_);
    if (aboutOverlay_) {
        aboutOverlay_->raise();
    }
}

void SettingsWindowView::presentAbout() {
    if (aboutOverlay_) {
        // A second request while the panel is open leaves the open panel as it is.
        return;
    }
    auto* overlay = new SettingsAboutOverlay(
        model_, [this] { dismissAbout(); }, this);
    aboutOverlay_ = overlay;
    overlay->setGeometry(rect());
    overlay->show();
    OverlayTransition::enter(*overlay, scheduler_);
}

void SettingsWindowView::dismissConfirmation() {
    confirmationID.reset();
    if (confirmationOverlay_) {
        removeOverlay(confirmationOverlay_);
        // The widget lives on until its fade ends, so the pointer is cleared by hand. The view
        // then reports no confirmation at once, and a new one can be presented during the fade.
        confirmationOverlay_ = nullptr;
    }
}

void SettingsWindowView::dismissAbout() {
    if (aboutOverlay_) {
        removeOverlay(aboutOverlay_);
        aboutOverlay_ = nullptr;
    }
}

// A dismissed overlay fades out and is deleted afterwards: the click that
// dismissed it comes from inside it. It takes no input meanwhile.
void SettingsWindowView::removeOverlay(QWidget* overlay) {
    // Mouse events now skip the overlay and its children, so a second click during the fade cannot
    // press one of its buttons.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view can be destroyed in mid-fade and take this child with it; the guarded pointer is
    // then null and the callback does nothing.
    QPointer<QWidget> leaving(overlay);
    OverlayTransition::leave(*overlay, scheduler_, [leaving] {
        if (leaving) {
            leaving->hide();
            leaving->deleteLater();
        }
    });
}

void SettingsWindowView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QtTheme::windowBackground(QtTheme::isDark(palette())));
}

} // namespace torrivane
