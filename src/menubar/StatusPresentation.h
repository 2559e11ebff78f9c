#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/ThermalAssistantPresentation.h"
#include "app/ThermalSnapshot.h"
#include "assistant/InsightModel.h"
#include "platform/StatusItemBackend.h"

namespace torrivane {

// What the presentation of a snapshot depends on besides the snapshot.
struct PresentationInputs {
    bool legalTermsAccepted = false;
    bool isPaused = false;
    bool experimentalTemperatureSensorsEnabled = false;
    MenuBarInfoMode menuBarInfoMode = MenuBarInfoMode::thermalStatus;
    std::optional<BraskoInsight> primaryInsight;
};

// The one derivation of what the status item and the popover show.
ThermalAssistantPresentation makePresentation(const ThermalSnapshot& snapshot, const PresentationInputs& inputs);
// The coordinator's current values of the inputs.
PresentationInputs presentationInputs(const AppModel& model);

using PresentationStatus = ThermalAssistantPresentation::Status;

// "Normal" … "Critical", "Paused", and "Inactive" before the terms are accepted.
std::string_view statusTitle(PresentationStatus status);
// What the popover says while the terms are not accepted.
inline constexpr std::string_view inactiveMessage = "Finish setting up Torrivane to start monitoring.";
inline constexpr std::string_view pausedMessage = "Monitoring paused.";

// The status item's flame for a status (paused and inactive share one).
StatusItemImage statusImage(PresentationStatus status);

// The popover's symbol and colour of a status.
std::string_view statusSymbol(PresentationStatus status);
QColor statusAccentColor(PresentationStatus status, bool dark);

// The text next to the flame and its colour; absent colour: the default one.
struct StatusLabel {
    std::string text;
    std::optional<StatusItemColor> color;

    bool operator==(const StatusLabel&) const = default;
};

std::optional<StatusLabel> statusLabel(const ThermalAssistantPresentation& presentation, MenuBarInfoMode mode);
std::optional<StatusItemColor> statusColor(PresentationStatus status);

// The grey of the paused and inactive flame and label (white 0.48).
inline constexpr StatusItemColor pausedColor{122, 122, 122};

} // namespace torrivane
