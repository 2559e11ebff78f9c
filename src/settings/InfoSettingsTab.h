#pragma once

#include <string>

#include <QScrollArea>

#include "sensing/MacHardwareProfile.h"
#include "sensing/SystemContextModel.h"

namespace torrivane {

class AppModel;
class ContextReadoutRow;
class ContextSegmentedReadoutRow;

// The first settings page: the "Context" section with the processor, the
// displays, clamshell use, the power source and the battery, following the
// coordinator's hardware profile and system context. It only reads.
class InfoSettingsTab : public QScrollArea {
    Q_OBJECT

public:
    explicit InfoSettingsTab(AppModel& model, QWidget* parent = nullptr);

    // "M3 ARM"; the architecture alone ("X86_64") when the chip is unknown.
    static std::string processorText(const MacHardwareProfile& profile);
    // "Built-in display + 2 external displays", or "Display data unavailable".
    static std::string displaysText(const DisplayContextSnapshot& displays);
    // "Likely" when the lid seems closed on an external display, else "Not detected".
    static std::string clamshellText(const DisplayContextSnapshot& displays);

    static constexpr const char* batteryHelpText =
        "Internal battery sensor. Torrivane uses conservative guidance: 35°C+ is warm, 40°C+ is hot. Apple does not "
        "publish MacBook internal battery critical thresholds.";

    ContextReadoutRow* processorRow() const { return processor; }
    ContextReadoutRow* displaysRow() const { return displays; }
    ContextReadoutRow* clamshellRow() const { return clamshell; }
    ContextReadoutRow* powerRow() const { return power; }
    ContextSegmentedReadoutRow* batteryRow() const { return battery; }

private:
    void showProfile(const MacHardwareProfile& profile);
    void showContext(const SystemContextSnapshot& context);

    ContextReadoutRow* processor;
    ContextReadoutRow* displays;
    ContextReadoutRow* clamshell;
    ContextReadoutRow* power;
    ContextSegmentedReadoutRow* battery;
};

} // namespace torrivane
