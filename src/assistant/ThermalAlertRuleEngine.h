#pragma once

#include <map>
#include <optional>
#include <string>

#include "assistant/InsightModel.h"
#include "assistant/ThermalAlert.h"
#include "platform/Date.h"
#include "sensing/SystemContextModel.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// What the alert rules look at in one monitoring cycle.
struct ThermalAlertInput {
    ThermalScore score;
    // Its sustained pressure drives the sustained and recovery rules.
    SystemContextSnapshot systemContext;
    BraskoRecommendationSnapshot recommendationSnapshot;
    // The first CPU consumer's plain display name, when consumers are shown and ready.
    std::optional<std::string> topOffenderLabel;
    Date now{};

    bool operator==(const ThermalAlertInput&) const = default;
};

// The user's notification settings and the two cooldowns. The constructor
// clamps: the event cooldown and the recovery minimum to at least 1 s (NaN
// gives 1), the global cooldown to at least 0 (NaN gives 0).
class ThermalAlertConfiguration {
public:
    ThermalAlertConfiguration(bool isEnabled, ThermalLevel minimumLevel, double eventCooldown, double globalCooldown,
                              double minimumRecoveryPressureDuration);

    bool isEnabled() const { return isEnabled_; }
    // Critical means critical-only notifications; any lower level allows every kind.
    ThermalLevel minimumLevel() const { return minimumLevel_; }
    // Seconds between two alerts of the same kind.
    double eventCooldown() const { return eventCooldown_; }
    // Seconds after any alert before a non-critical one.
    double globalCooldown() const { return globalCooldown_; }
    // Seconds sustained pressure must have lasted for a recovery alert.
    double minimumRecoveryPressureDuration() const { return minimumRecoveryPressureDuration_; }

    bool operator==(const ThermalAlertConfiguration&) const = default;

private:
    bool isEnabled_;
    ThermalLevel minimumLevel_;
    double eventCooldown_;
    double globalCooldown_;
    double minimumRecoveryPressureDuration_;
};

// Decides once per cycle whether a notification is due: when pressure becomes
// critical, when it becomes sustained, and when it eases after sustained
// pressure. A plain value owned by the coordinator on the main thread.
class ThermalAlertRuleEngine {
public:
    ThermalAlertRuleEngine() = default;

    void reset();

    // Advances the edge state in every call; returns the alert that is due, if any.
    std::optional<ThermalAlert> evaluate(const ThermalAlertInput& input,
                                         const ThermalAlertConfiguration& configuration);

    // The previous cycle's sustained flag.
    bool wasSustainedPressure() const { return wasSustainedPressure_; }
    // Whether the previous cycle's level was critical.
    bool wasCritical() const { return wasCritical_; }
    // The largest active duration of any sustained cycle since the last reset.
    double mostRecentSustainedDuration() const { return mostRecentSustainedDuration_; }
    std::optional<Date> lastDeliveredAt() const { return lastDeliveredAt_; }
    const std::map<ThermalAlertKind, Date>& lastDeliveredAtByKind() const { return lastDeliveredAtByKind_; }
    bool deliveredCriticalSinceLastRecovery() const { return deliveredCriticalSinceLastRecovery_; }

    // Whether the cooldowns let an alert of `kind` through at `now`.
    bool canDeliver(ThermalAlertKind kind, Date now, const ThermalAlertConfiguration& configuration) const;

    // The alert's wording, from the cycle's insights.
    static ThermalAlert makeAlert(ThermalAlertKind kind, const ThermalAlertInput& input);
    // The insight that words a sustained or critical alert, by alert rank.
    static std::optional<BraskoInsight> preferredInsight(const ThermalAlertInput& input);
    static std::string alertBody(const BraskoInsight& insight, const ThermalAlertInput& input, bool critical);
    static bool snapshotContains(BraskoInsightKind kind, const ThermalAlertInput& input);

private:
    bool wasSustainedPressure_ = false;
    bool wasCritical_ = false;
    double mostRecentSustainedDuration_ = 0;
    std::optional<Date> lastDeliveredAt_;
    std::map<ThermalAlertKind, Date> lastDeliveredAtByKind_;
    bool deliveredCriticalSinceLastRecovery_ = false;
};

} // namespace torrivane
