#pragma once

#include <string_view>

#include <QString>
#include <QWidget>

#include "app/AppModel.h"

namespace torrivane {

class RowLabel;
class Scheduler;
class SettingsSwitch;

// A labelled switch row: the row label (title, symbol and help text) on the
// leading side, the switch on the trailing side. Only the switch flips the
// value; `toggledByUser` is where the owner writes it, and `setOn` is where
// the owner shows a published value (which writes nothing back).
class SettingsToggleRow : public QWidget {
    Q_OBJECT

public:
    SettingsToggleRow(const QString& title, const QString& helpText, std::string_view symbolName, bool isOn,
                      QWidget* parent = nullptr);
    SettingsToggleRow(const QString& title, const QString& helpText, std::string_view symbolName, bool isOn,
                      Scheduler& scheduler, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);

    // Binds the row to a preference of the model: it shows the preference now
    // and whenever it is published, and only a flip of the switch sets it.
    // bindPreference(model, &AppModel::showDockIcon, &AppModel::setShowDockIcon, &AppModel::showDockIconChanged)
    void bindPreference(AppModel& model, bool (AppModel::*getter)() const, void (AppModel::*setter)(bool),
                        void (AppModel::*changed)(bool));

    RowLabel* label() const { return label_; }
    SettingsSwitch* toggle() const { return switch_; }

signals:
    void toggledByUser(bool isOn);

private:
    void build(const QString& title, const QString& helpText, std::string_view symbolName);

    RowLabel* label_ = nullptr;
    SettingsSwitch* switch_;
};

} // namespace torrivane
