/*
 * Puts a label and a switch in one row and can tie the switch to a boolean preference of the
 * model. Both constructors create the switch and leave the rest to build, which also passes the
 * switch's signal on as the row's own. In a bound row a flip travels from the switch through that
 * signal to the model's setter, while published values come back through setOn, which emits
 * nothing, so the two directions cannot form a loop.
 */
#include "settings/SettingsToggleRow.h"

#include <QHBoxLayout>

#include "settings/RowLabel.h"
#include "settings/SettingsSwitch.h"

namespace torrivane {

SettingsToggleRow::SettingsToggleRow(const QString& title, const QString& helpText, std::string_view symbolName,
                                     bool isOn, QWidget* parent)
    : QWidget(parent), switch_(new SettingsSwitch(isOn)) {
    build(title, helpText, symbolName);
}

SettingsToggleRow::SettingsToggleRow(const QString& title, const QString& helpText, std::string_view symbolName,
                                     bool isOn, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), switch_(new SettingsSwitch(isOn, scheduler)) {
    build(title, helpText, symbolName);
}

void SettingsToggleRow::build(const QString& title, const QString& helpText, std::string_view symbolName) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    label_ = new RowLabel(title, symbolName, std::nullopt, helpText);
    switch_->setAccessibleName(title);
    // The label's stretch of 1 gives it the spare width and keeps the switch at the trailing edge.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addSpacing(8); // the spacer's least width
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(switch_, &SettingsSwitch::toggledByUser, this, &SettingsToggleRow::toggledByUser);
}

// Call it once per row, since each call adds another pair of connections.
void SettingsToggleRow::bindPreference(AppModel& model, bool (AppModel::*getter)() const,
                                       void (AppModel::*setter)(bool), void (AppModel::*changed)(bool)) {
    setOn((model.*getter)());
    // After the write the switch shows what the model holds, which need not be
    // what was asked for (a login item the system refused stays off).
    connect(this, &SettingsToggleRow::toggledByUser, &model, [this, &model, getter, setter](bool on) {
        (model.*setter)(on);
        // If the setter kept the new value, this changes nothing and the slide goes on; if it kept
        // the old one, the knob jumps back at once.
        setOn((model.*getter)());
    });
    connect(&model, changed, this, &SettingsToggleRow::setOn);
}

bool SettingsToggleRow::isOn() const {
    return switch_->isOn();
}

void SettingsToggleRow::setOn(bool on) {
    switch_->setOn(on);
}

} // namespace torrivane
