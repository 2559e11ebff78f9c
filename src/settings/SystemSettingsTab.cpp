/*
 * Builds the page of preference rows and buttons, and ties them to the app model. The constructor
 * first creates the controls with the model's present values and connects their signals, then
 * places them in nested stacks, and last decides whether the two red notes are visible. User
 * actions go to the model or to the presenters, and the model's change signals bring the result
 * back to the controls. The export note is the exception to plain mirroring: its opacity is
 * animated here between hidden and shown.
 */
#include "settings/SystemSettingsTab.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "menubar/theme/qt/QtTheme.h"
#include "settings/CompactButton.h"
#include "settings/MenuBarInfoPicker.h"
#include "settings/PointingHandCursor.h"
#include "settings/SettingsControlRow.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsHelpButton.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsToggleRow.h"
#include "settings/TextLabel.h"

namespace torrivane {

namespace {

// These texts are turned into QString with fromUtf8 where the controls are built, so they have to
// stay valid UTF-8.
constexpr const char* menuBarInfoHelp =
    "Choose which thermal label appears next to the menu bar icon. Icon Only keeps the menu bar narrow.";
constexpr const char* launchAtLoginHelp = "Starts Torrivane automatically when you sign in.";
constexpr const char* showInDockHelp = "Shows Torrivane in the Dock as well as the menu bar.";
constexpr const char* notificationsHelp =
    "Allows quiet macOS notifications when Torrivane sees serious, critical thermal pressure, or recovery.";
constexpr const char* resetHelp = "Restores Torrivane preferences and Launch at Login to factory defaults.";
constexpr const char* sensorsHelp =
    "Reads additional SoC (Apple Silicon chip) temperature data when available. Values may vary by Mac model.";
constexpr const char* diagnosticLogsHelp =
    "Stores sanitized local events so you can export a small JSON support file if something misbehaves.";
constexpr const char* exportHelp =
    "Exports app/system context, non-sensitive settings, a random support ID and recent sanitized events.";
constexpr const char* permissionDeniedText =
    "Permission denied. Allow Torrivane notifications in System Settings > Notifications.";

QFont smallNoteFont() {
    return QtTheme::interFont(Theme::Fonts::medium, 9);
}

// Puts the children in a column without margins. Adding a child to the layout makes the new widget
// its parent, so children can be created without one. A null parent is fine as long as the
// returned stack is itself added to another layout, as the nested calls below do.
QWidget* stack(QWidget* parent, int spacing, std::initializer_list<QWidget*> children) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    return widget;
}

// The trailing stretch takes the spare width, which keeps the button and its help mark together at
// the leading edge.
QWidget* buttonWithHelp(QWidget* parent, CompactButton* button, const char* help) {
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    layout->addWidget(new SettingsHelpButton(QString::fromUtf8(help)), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return group;
}

// "About Torrivane": a faint underlined text at the foot of the page.
class AboutLinkButton : public QAbstractButton {
public:
    // The font is set on the widget itself because the size hint and the painting both read it
    // from there. Tab focus lets the keyboard reach the link, while a click does not move the
    // focus to it.
    explicit AboutLinkButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("About Torrivane"));
        QFont font = smallNoteFont();
        font.setUnderline(true);
        setFont(font);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        PointingHandCursor::attach(this);
    }

    // With the fixed size policy this hint is the link's actual size; the 2 extra pixels leave one
    // on each side of the centred text.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = QtTheme::secondaryText(isDarkAppearance(*this));
        // The factor scales the colour's own alpha instead of replacing it: an alpha of 0.8
        // becomes 0.44.
        color.setAlphaF(color.alphaF() * 0.55f);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// The model is kept by reference and has to outlive the page. If an export has already succeeded,
// the opacity starts at 1, so the note is there at once without a fade. The animation's callback
// blends from the start value to the target, both of which are set before each start.
SystemSettingsTab::SystemSettingsTab(AppModel& model, SettingsPresenters pagePresenters, Scheduler& scheduler,
                                     QWidget* parent)
    : QWidget(parent), appModel(model), presenters(std::move(pagePresenters)),
      exportOpacity(model.diagnosticExportSucceeded() ? 1 : 0),
      exportFade(scheduler, Theme::Motion::quick, [this](double progress) {
          setExportOpacity(exportOpacityFrom + (exportOpacityTarget - exportOpacityFrom) * progress);
      }) {
    // A switch shows the published value; flipping it writes once.
    const auto toggleRow = [&](const char* title, const char* help, std::string_view symbol,
                               bool (AppModel::*getter)() const, void (AppModel::*setter)(bool),
                               void (AppModel::*changed)(bool)) {
        // The row starts with the getter's present value, and the binding then gets getter, setter
        // and signal as one set. All three must belong to the same preference, or the switch would
        // show one value and write another.
        auto* row = new SettingsToggleRow(QString::fromUtf8(title), QString::fromUtf8(help), symbol,
                                          (appModel.*getter)(), scheduler);
        row->bindPreference(appModel, getter, setter, changed);
        return row;
    };

    picker =
        new MenuBarInfoPicker(options(appModel.experimentalTemperatureSensorsEnabled()), appModel.menuBarInfoMode());
    connect(picker, &MenuBarInfoPicker::chosenByUser, this, [this](MenuBarInfoMode mode) {
        appModel.setMenuBarInfoMode(mode);
        // The selection is read back from the model, so the picker shows the mode the model holds
        // even if that differs from the one chosen.
        picker->setSelection(appModel.menuBarInfoMode());
    });
    connect(&appModel, &AppModel::menuBarInfoModeChanged, picker, &MenuBarInfoPicker::setSelection);
    auto* pickerRow = new SettingsControlRow(QStringLiteral("Menu Bar Info"), "menubar.rectangle", std::nullopt,
                                             QString::fromUtf8(menuBarInfoHelp), picker);

    launchAtLogin =
        toggleRow("Launch at Login", launchAtLoginHelp, "arrow.clockwise.circle", &AppModel::launchAtLoginEnabled,
                  &AppModel::setLaunchAtLogin, &AppModel::launchAtLoginEnabledChanged);
    // Created empty; the text and the visibility are filled in at the end of the constructor. At
    // most two lines are shown, the second one elided.
    feedback = new TextLabel({}, QtTheme::font(Theme::Typography::caption), Theme::Colors::systemRed, 2);
    showInDock = toggleRow("Show in Dock", showInDockHelp, "dock.rectangle", &AppModel::showDockIcon,
                           &AppModel::setShowDockIcon, &AppModel::showDockIconChanged);
    notifications = toggleRow("System Notifications", notificationsHelp, "bell", &AppModel::notificationsEnabled,
                              &AppModel::setNotificationsEnabled, &AppModel::notificationsEnabledChanged);
    // A line limit of 0 lets the note wrap onto as many lines as the page width requires.
    permission = new TextLabel(QString::fromUtf8(permissionDeniedText), smallNoteFont(), Theme::Colors::systemRed, 0);
    // The button only asks for confirmation; the reset itself runs from the confirmation's action.
    reset = new CompactButton(QStringLiteral("Reset to Defaults"), CompactButton::Role::normal, false,
                              [this] { presentResetConfirmation(); });

    sensors = toggleRow(
        "SoC Temperature", sensorsHelp, "thermometer.medium", &AppModel::experimentalTemperatureSensorsEnabled,
        &AppModel::setExperimentalTemperatureSensorsEnabled, &AppModel::experimentalTemperatureSensorsEnabledChanged);
    // Which modes the picker offers depends on this setting, so a change replaces its list through
    // the same options() call that filled it at construction.
    connect(&appModel, &AppModel::experimentalTemperatureSensorsEnabledChanged, picker,
            [this](bool enabled) { picker->setModes(options(enabled)); });

    diagnosticLogs = toggleRow("Diagnostic Logs", diagnosticLogsHelp, "doc.text", &AppModel::diagnosticLogsEnabled,
                               &AppModel::setDiagnosticLogsEnabled, &AppModel::diagnosticLogsEnabledChanged);
    // The button's flag means disabled, hence the negation here and in the handler below: without
    // diagnostic logs there is no export to start.
    exportLogs = new CompactButton(QStringLiteral("Export Logs"), CompactButton::Role::normal,
                                   !appModel.diagnosticLogsEnabled(), [this] { appModel.exportDiagnosticLogs(); });
    connect(&appModel, &AppModel::diagnosticLogsEnabledChanged, exportLogs,
            [this](bool enabled) { exportLogs->setDisabled(!enabled); });
    exportSucceeded = new TextLabel(QStringLiteral("Export successful"), smallNoteFont(), Theme::Colors::flame);
    // The fixed height keeps the note's place while it is transparent, so the page does not move
    // when it fades in or out.
    exportSucceeded->setFixedHeight(11);
    // This has to follow the label's creation, since setExportOpacity writes the colour straight
    // to the label.
    setExportOpacity(exportOpacity);
    connect(&appModel, &AppModel::diagnosticExportSucceededChanged, this, &SystemSettingsTab::showExportSucceeded);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(16);

    // The feedback label sits directly in the stack, so while hidden it takes neither height nor
    // spacing. The permission note has a stack of its own, which stays visible and keeps its place
    // in the spacing when the note is hidden.
    auto* appSettings = new SettingsSection(QStringLiteral("App Settings"), "slider.horizontal.3", 12);
    // The note's stack is laid out even while empty, as a page of stacks would.
    appSettings->addContent(stack(appSettings, 12,
                                  {pickerRow, launchAtLogin, feedback, showInDock, notifications,
                                   stack(nullptr, 2, {permission}), buttonWithHelp(nullptr, reset, resetHelp)}));
    auto* sensorsSection = new SettingsSection(QStringLiteral("Sensors"), "cpu", 8);
    sensorsSection->addContent(sensors);
    auto* developer = new SettingsSection(QStringLiteral("Developer"), "hammer", 8);
    developer->addContent(
        stack(developer, 12,
              {diagnosticLogs, stack(nullptr, 2, {buttonWithHelp(nullptr, exportLogs, exportHelp), exportSucceeded})}));
    // The wrapper adds 4 pixels above the second divider, which makes the gap 20 above it and 16
    // below.
    auto* paddedDivider = new QWidget;
    auto* paddedLayout = new QVBoxLayout(paddedDivider);
    paddedLayout->setContentsMargins(0, 4, 0, 0);
    paddedLayout->addWidget(new SettingsDivider);
    page->addWidget(stack(this, 16, {appSettings, new SettingsDivider, sensorsSection, paddedDivider, developer}));
    // The stretch takes the height left over and pushes the About link to the bottom of the page.
    page->addStretch(1);

    about = new AboutLinkButton(this);
    // The member is a plain QWidget pointer, so it is cast back to reach the button's clicked
    // signal. The cast holds because the object was created just above.
    connect(static_cast<AboutLinkButton*>(about), &QAbstractButton::clicked, this,
            [this] { presenters.presentAbout(); });
    auto* aboutRow = new QHBoxLayout;
    aboutRow->setContentsMargins(0, 0, 0, 4);
    aboutRow->addWidget(about, 0, Qt::AlignHCenter);
    page->addLayout(aboutRow);

    // The signals report changes only, so the first state is set by hand. It is done after the
    // layout because both labels are created without a parent, and showing a parentless widget
    // would open it as a window of its own.
    showLaunchAtLoginFeedback();
    showPermissionNote();
    connect(&appModel, &AppModel::launchAtLoginFeedbackChanged, this, [this] { showLaunchAtLoginFeedback(); });
    // The note depends on two values, the preference and the system's answer, so a change of
    // either one has to evaluate it again.
    connect(&appModel, &AppModel::notificationsEnabledChanged, this, [this] { showPermissionNote(); });
    connect(&appModel, &AppModel::systemNotificationStateChanged, this, [this] { showPermissionNote(); });
}

void SystemSettingsTab::presentResetConfirmation() {
    // The action captures the model and not the page, so it still works if the page is gone when
    // the user confirms. The model must still exist then.
    AppModel* model = &appModel;
    presenters.presentConfirmation(SettingsConfirmation{
        QUuid::createUuid(), "Reset Preferences?",
        "This will restore Torrivane preferences and Launch at Login to defaults.", "Reset Preferences", "Cancel",
        SettingsConfirmation::Role::destructive, [model] { model->resetSettingsToDefaults(); }});
}

// Visibility follows whether the optional holds a value, not whether its text is empty. Clearing
// the text as well keeps an old message from staying in the hidden label.
void SystemSettingsTab::showLaunchAtLoginFeedback() {
    const auto& text = appModel.launchAtLoginFeedback();
    feedback->setText(text ? QString::fromStdString(*text) : QString());
    feedback->setVisible(text.has_value());
}

void SystemSettingsTab::showPermissionNote() {
    permission->setVisible(appModel.notificationsEnabled() &&
                           appModel.systemNotificationState() == SystemNotificationState::denied);
}

// The fade starts from the opacity reached so far, so a reversal midway does not jump. If the flag
// drops at 0.4, the blend runs from 0.4 to 0 and passes 0.2 at half progress.
void SystemSettingsTab::showExportSucceeded(bool succeeded) {
    exportOpacityFrom = exportOpacity;
    exportOpacityTarget = succeeded ? 1 : 0;
    exportFade.start();
}

// Fades the note through its colour's alpha, leaving the widget visible and laid out. The opacity
// is stored as given, and the clamp keeps the alpha within the 0 to 1 that QColor accepts.
void SystemSettingsTab::setExportOpacity(double opacity) {
    exportOpacity = opacity;
    QColor color = QtTheme::color(Theme::Colors::flame);
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    exportSucceeded->setColor(ThemeColor::fixed(color));
}

} // namespace torrivane
