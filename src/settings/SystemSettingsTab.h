#pragma once

#include <QWidget>

#include "settings/EaseInOutAnimation.h"
#include "settings/SettingsConfirmation.h"

namespace torrivane {

class AppModel;
class CompactButton;
class MenuBarInfoPicker;
class Scheduler;
class SettingsToggleRow;
class TextLabel;

// The System page: the preferences that have a control, the diagnostic
// export, the reset to factory values (after a confirmation) and the About
// link. It keeps no state: every control shows the coordinator's published
// value, and only a user's action writes, once.
class SystemSettingsTab : public QWidget {
    Q_OBJECT

public:
    SystemSettingsTab(AppModel& appModel, SettingsPresenters presenters, Scheduler& scheduler,
                      QWidget* parent = nullptr);

    // Asks to confirm before all preferences go back to their factory values.
    void presentResetConfirmation();

    MenuBarInfoPicker* menuBarInfoPicker() const { return picker; }
    SettingsToggleRow* launchAtLoginRow() const { return launchAtLogin; }
    SettingsToggleRow* showInDockRow() const { return showInDock; }
    SettingsToggleRow* notificationsRow() const { return notifications; }
    SettingsToggleRow* temperatureSensorsRow() const { return sensors; }
    SettingsToggleRow* diagnosticLogsRow() const { return diagnosticLogs; }
    CompactButton* resetButton() const { return reset; }
    CompactButton* exportButton() const { return exportLogs; }
    QWidget* aboutLink() const { return about; }
    // Shown only while it holds a text.
    TextLabel* launchAtLoginFeedbackLabel() const { return feedback; }
    // Shown only while notifications are on and the system denies them.
    TextLabel* permissionNote() const { return permission; }
    // Always laid out; its opacity follows the export flag.
    TextLabel* exportSuccessNote() const { return exportSucceeded; }
    double exportSuccessOpacity() const { return exportOpacity; }

private:
    void showLaunchAtLoginFeedback();
    void showPermissionNote();
    void showExportSucceeded(bool succeeded);
    void setExportOpacity(double opacity);

    AppModel& appModel;
    SettingsPresenters presenters;
    MenuBarInfoPicker* picker = nullptr;
    SettingsToggleRow* launchAtLogin = nullptr;
    SettingsToggleRow* showInDock = nullptr;
    SettingsToggleRow* notifications = nullptr;
    SettingsToggleRow* sensors = nullptr;
    SettingsToggleRow* diagnosticLogs = nullptr;
    CompactButton* reset = nullptr;
    CompactButton* exportLogs = nullptr;
    QWidget* about = nullptr;
    TextLabel* feedback = nullptr;
    TextLabel* permission = nullptr;
    TextLabel* exportSucceeded = nullptr;
    double exportOpacity = 0;
    double exportOpacityFrom = 0;
    double exportOpacityTarget = 0;
    EaseInOutAnimation exportFade;
};

} // namespace torrivane
