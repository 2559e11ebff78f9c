#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "base/RawValue.h"
#include "platform/Date.h"

namespace torrivane {

// Which edge of thermal pressure a notification reports. The raw value is the
// notification's category and part of its identifier.
enum class ThermalAlertKind { sustainedThrottling, critical, recovery };

template <> struct RawValueTable<ThermalAlertKind> {
    static constexpr auto entries = std::to_array<std::pair<ThermalAlertKind, std::string_view>>({
        {ThermalAlertKind::sustainedThrottling, "sustainedThrottling"},
        {ThermalAlertKind::critical, "critical"},
        {ThermalAlertKind::recovery, "recovery"},
    });
};

// A notification the alert rules decided is due. Lists identify it by kind.
struct ThermalAlert {
    ThermalAlertKind kind = ThermalAlertKind::sustainedThrottling;
    std::string title;
    std::string body;
    Date issuedAt{};

    ThermalAlertKind id() const { return kind; }

    bool operator==(const ThermalAlert&) const = default;
};

} // namespace torrivane
