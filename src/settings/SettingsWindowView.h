#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "settings/SettingsConfirmation.h"
#include "settings/SettingsTab.h"

class QVBoxLayout;

namespace torrivane {

class AppModel;
class ApplicationIconSource;
class Scheduler;
class SettingsAboutOverlay;
class SettingsConfirmationOverlay;
class SettingsTabButton;
class TextLabel;

// The settings window's root: the selected tab's title, the four tab buttons,
// the selected tab's page, and above them the confirmation card or the About
// panel when a page asks for one. A new page is built each time the tab
// changes, so a page's own state lasts only while its tab stays selected.
// The overlays fade and scale in and out in the quick motion; changing tabs
// is not animated.
class SettingsWindowView : public QWidget {
    Q_OBJECT

public:
    // Builds the page of a tab; the pages reach the overlays through the presenters.
    using PageFactory = std::function<QWidget*(SettingsTab tab, const SettingsPresenters& presenters)>;

    static constexpr QSize windowSize{460, 640};

    SettingsWindowView(AppModel& model, Scheduler& scheduler, PageFactory pages, QWidget* parent = nullptr);
    ~SettingsWindowView() override;

    // The window's own pages: Info, Monitoring, CPU and System.
    static PageFactory standardPages(AppModel& model, Scheduler& scheduler, const ApplicationIconSource* icons);

    SettingsTab selectedTab() const { return selectedTab_; }
    // What a click on the tab's button does; the selected tab changes nothing.
    void selectTab(SettingsTab tab);

    SettingsPresenters presenters();
    // Shows the card, replacing one already shown.
    void presentConfirmation(SettingsConfirmation confirmation);
    void presentAbout();

    const std::optional<QUuid>& pendingConfirmation() const { return confirmationID; }
    bool isAboutPresented() const;

    QWidget* page() const { return page_; }
    TextLabel* header() const { return header_; }
    const std::array<SettingsTabButton*, 4>& tabButtons() const { return tabButtons_; }
    SettingsConfirmationOverlay* confirmationOverlay() const;
    SettingsAboutOverlay* aboutOverlay() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage();
    void dismissConfirmation();
    void dismissAbout();
    void removeOverlay(QWidget* overlay);

    AppModel& model_;
    Scheduler& scheduler_;
    PageFactory pages_;
    SettingsTab selectedTab_ = SettingsTab::thermal;
    std::optional<QUuid> confirmationID;
    TextLabel* header_;
    std::array<SettingsTabButton*, 4> tabButtons_{};
    QVBoxLayout* pageSlot;
    QWidget* page_ = nullptr;
    QPointer<SettingsConfirmationOverlay> confirmationOverlay_;
    QPointer<SettingsAboutOverlay> aboutOverlay_;
};

} // namespace torrivane
