#pragma once

#include <optional>
#include <string>

namespace torrivane {

// What the status item and the popover show; derived from the published state
// by the status item.
struct ThermalAssistantPresentation {
    // The four band states, then `paused` (the user paused monitoring) and
    // `inactive` (the terms are not accepted yet, so nothing is monitored).
    enum class Status { normal, fair, serious, critical, paused, inactive };

    Status status = Status::normal;
    std::optional<std::string> trendLabel;
    std::optional<std::string> menuBarTemperatureText;
    std::optional<std::string> popoverTemperatureText;
    std::optional<std::string> actionMessage;

    bool operator==(const ThermalAssistantPresentation&) const = default;
};

} // namespace torrivane
