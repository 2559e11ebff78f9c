/*
 * Decides once per monitoring cycle whether a notification is due and words it. evaluate compares
 * the cycle with the flags kept from the previous one, which gives at most one candidate kind; the
 * user's settings and canDeliver may drop it, and what is left goes to makeAlert. Only evaluate
 * and reset change the engine's state, and the wording functions are static and read just their
 * arguments. Because alerts hang on the change between two cycles, evaluate has to be called in
 * cycle order, also while notifications are off.
 */
#include "assistant/ThermalAlertRuleEngine.h"

#include <algorithm>

#include "base/Numeric.h"

namespace torrivane {

namespace {

// These bodies serve two cases: no insight in the cycle has a rank, or the chosen insight has no
// wording of its own in alertBody.
const char* const seriousFallbackBody =
    "Torrivane sees sustained serious thermal pressure. Reducing the current workload "
    "for a minute may help your Mac cool.";
const char* const criticalFallbackBody =
    "Your Mac is under critical thermal pressure. Give it a short cooldown or reduce the current workload.";

// Lower ranks word the alert first. Only these kinds say something a
// notification can act on; the normal and cooling insights have no rank.
std::optional<int> alertRank(BraskoInsightKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a kind added later. Kinds that share a rank are told apart by insightKindPrecedes in
    // preferredInsight.
    switch (kind) {
    case BraskoInsightKind::probableClamshellHeat:
        return 10;
    case BraskoInsightKind::externalDisplayThermalLoad:
        return 20;
    case BraskoInsightKind::developerBuildWorkload:
    case BraskoInsightKind::gamingFpsCapRecommended:
    case BraskoInsightKind::localAIWorkload:
        return 30;
    case BraskoInsightKind::topCpuOffender:
    case BraskoInsightKind::browserTabLikely:
        return 35;
    case BraskoInsightKind::backgroundIndexingLikely:
        return 40;
    case BraskoInsightKind::chargingAddsHeat:
        return 50;
    // This rank is the largest, so the kind wins only when no other ranked insight is present. Its
    // text in alertBody is the fallback body, the same as with no insight at all.
    case BraskoInsightKind::sustainedSeriousPressure:
        return 90;
    case BraskoInsightKind::normalForWorkload:
    case BraskoInsightKind::coolingRecovery:
        return std::nullopt;
    }
    return std::nullopt;
}

// The label-naming bodies are the same for both alert kinds.
std::string labelledBody(const ThermalAlertInput& input, const char* withLabel, const char* withoutLabel) {
    // The suffix brings its own leading space, so a label "Editor" gives "Editor is the main CPU
    // load right now." and so on. Without a label a complete sentence is used instead.
    if (input.topOffenderLabel) {
        return *input.topOffenderLabel + withLabel;
    }
    return withoutLabel;
}

} // namespace

// The test on the global cooldown is false for NaN as well as for negative values, so both take
// the 0 branch. The recovery minimum of at least 1 s also means that a recorded duration of 0, the
// value after a reset, can never qualify for a recovery alert.
ThermalAlertConfiguration::ThermalAlertConfiguration(bool isEnabled, ThermalLevel minimumLevel, double eventCooldown,
                                                     double globalCooldown, double minimumRecoveryPressureDuration)
    : isEnabled_(isEnabled), minimumLevel_(minimumLevel), eventCooldown_(atLeast(eventCooldown, 1)),
      globalCooldown_(globalCooldown >= 0 ? globalCooldown : 0),
      minimumRecoveryPressureDuration_(atLeast(minimumRecoveryPressureDuration, 1)) {}

// Assigning a new engine puts every field back to its default initializer, so a field added later
// is covered if it has one. Delivery times are forgotten too, and a cycle that is still critical
// or sustained counts as a new edge afterwards.
void ThermalAlertRuleEngine::reset() {
    *this = ThermalAlertRuleEngine();
}

std::optional<ThermalAlert> ThermalAlertRuleEngine::evaluate(const ThermalAlertInput& input,
                                                             const ThermalAlertConfiguration& configuration) {
    const ThermalLevel level = input.score.level();
    const auto& sustained = input.systemContext.sustainedPressure;
    const bool isSustained = sustained.isSustained();
    const bool isCritical = level == ThermalLevel::critical;

    std::optional<ThermalAlertKind> candidate;
    // The critical edge is tested first. If pressure becomes critical and sustained in the same
    // cycle, only the critical alert is a candidate, and the sustained flag set below keeps a
    // sustained alert from following in the next cycle.
    if (isCritical && !wasCritical_) {
        candidate = ThermalAlertKind::critical;
        // The duration has to be recorded here as well, because taking this branch skips the
        // sustained branch below.
        if (isSustained) {
            mostRecentSustainedDuration_ = std::max(mostRecentSustainedDuration_, sustained.activeDuration());
        }
    } else if (isSustained) {
        mostRecentSustainedDuration_ = std::max(mostRecentSustainedDuration_, sustained.activeDuration());
        if (!wasSustainedPressure_) {
            candidate = ThermalAlertKind::sustainedThrottling;
        }
    } else if ((level == ThermalLevel::normal || level == ThermalLevel::fair) && wasSustainedPressure_ &&
               configuration.minimumRecoveryPressureDuration() <= mostRecentSustainedDuration_) {
        candidate = ThermalAlertKind::recovery;
    }

    // A held-back edge must not fire again next cycle, so the state moves on first.
    wasSustainedPressure_ = isSustained;
    wasCritical_ = isCritical;

    // The flags have already moved on when notifications are disabled. Turning them on in the
    // middle of a hot stretch therefore raises no alert for an edge that has passed.
    if (!candidate || !configuration.isEnabled()) {
        return std::nullopt;
    }
    // A critical candidate passes this block untouched; the two other kinds are restricted when
    // the user wants critical alerts only.
    if (configuration.minimumLevel() == ThermalLevel::critical) {
        if (*candidate == ThermalAlertKind::sustainedThrottling) {
            return std::nullopt;
        }
        // A recovery makes sense here only as the answer to a critical alert that was really
        // returned. Without this test the user would read that pressure eased without having been
        // told of it.
        if (*candidate == ThermalAlertKind::recovery && !deliveredCriticalSinceLastRecovery_) {
            return std::nullopt;
        }
    }
    // A held-back candidate is dropped, not queued. With an event cooldown of 600 s, a critical
    // alert at 0 s and a second critical edge at 300 s, the second gives nothing, and staying
    // critical past 600 s gives nothing either, since there is no new edge.
    if (!canDeliver(*candidate, input.now, configuration)) {
        return std::nullopt;
    }

    // Returning the alert counts as delivering it. The times are stored only on this path, so a
    // candidate that was held back never lengthens a cooldown.
    ThermalAlert alert = makeAlert(*candidate, input);
    lastDeliveredAt_ = input.now;
    lastDeliveredAtByKind_[*candidate] = input.now;
    // A sustained alert leaves the flag as it is, and a recovery that was held back does not clear
    // it.
    if (*candidate == ThermalAlertKind::critical) {
        deliveredCriticalSinceLastRecovery_ = true;
    } else if (*candidate == ThermalAlertKind::recovery) {
        deliveredCriticalSinceLastRecovery_ = false;
    }
    return alert;
}

bool ThermalAlertRuleEngine::canDeliver(ThermalAlertKind kind, Date now,
                                        const ThermalAlertConfiguration& configuration) const {
    // The cooldown per kind comes first and binds critical alerts too. The comparison is strict,
    // so with 600 s an alert exactly 600 s after the last one passes.
    if (const auto last = lastDeliveredAtByKind_.find(kind);
        last != lastDeliveredAtByKind_.end() && (now - last->second).count() < configuration.eventCooldown()) {
        return false;
    }
    // Critical alerts skip the global cooldown, so a sustained alert a few seconds earlier cannot
    // hold back the more urgent one.
    if (kind == ThermalAlertKind::critical) {
        return true;
    }
    // The last alert of any kind counts here. With a global cooldown of 120 s, a critical alert at
    // 0 s holds back a sustained one at 60 s but not at 120 s. A `now` before the last delivery
    // gives a negative difference, which counts as still cooling down.
    if (lastDeliveredAt_ && (now - *lastDeliveredAt_).count() < configuration.globalCooldown()) {
        return false;
    }
    return true;
}

ThermalAlert ThermalAlertRuleEngine::makeAlert(ThermalAlertKind kind, const ThermalAlertInput& input) {
    switch (kind) {
    case ThermalAlertKind::sustainedThrottling:
    case ThermalAlertKind::critical: {
        const bool critical = kind == ThermalAlertKind::critical;
        // The insight chooses only the body; the title follows from the kind alone.
        const auto insight = preferredInsight(input);
        std::string body = insight ? alertBody(*insight, input, critical)
                                   : std::string(critical ? criticalFallbackBody : seriousFallbackBody);
        return ThermalAlert{kind, critical ? "Critical Thermal Pressure" : "Sustained Thermal Pressure",
                            std::move(body), input.now};
    }
    case ThermalAlertKind::recovery:
        break;
    }
    // The cooling insight has no alert rank, so preferredInsight would never return it and it is
    // looked up directly. Only when it is present does the text claim a cooling trend.
    const char* body = snapshotContains(BraskoInsightKind::coolingRecovery, input)
                           ? "Thermal pressure eased and the trend is cooling. Performance should feel steadier again."
                           : "Your Mac is back below serious thermal pressure. Performance should feel steadier again.";
    return ThermalAlert{kind, "Thermal Pressure Eased", body, input.now};
}

std::optional<BraskoInsight> ThermalAlertRuleEngine::preferredInsight(const ThermalAlertInput& input) {
    const auto& snapshot = input.recommendationSnapshot;
    // The pointer refers into the input's snapshot, so nothing is copied until the winner is
    // returned by value. `bestRank` has a meaning only once `best` is set.
    const BraskoInsight* best = nullptr;
    int bestRank = 0;
    const auto consider = [&](const BraskoInsight& insight) {
        const auto rank = alertRank(insight.kind);
        if (!rank) {
            return;
        }
        // Strictly better only, so that the earlier of two equal insights stays.
        if (best == nullptr || *rank < bestRank ||
            (*rank == bestRank && insightKindPrecedes(insight.kind, best->kind))) {
            best = &insight;
            bestRank = *rank;
        }
    };
    // Being primary gives no advantage beyond being looked at first. With a primary topCpuOffender
    // (35) and a secondary probableClamshellHeat (10), the secondary insight words the alert.
    if (snapshot.primaryInsight) {
        consider(*snapshot.primaryInsight);
    }
    for (const auto& insight : snapshot.secondaryInsights) {
        consider(insight);
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return *best;
}

std::string ThermalAlertRuleEngine::alertBody(const BraskoInsight& insight, const ThermalAlertInput& input,
                                              bool critical) {
    // Texts that name the pressure level come in a serious and a critical version; the remaining
    // kinds with their own text ignore `critical`.
    switch (insight.kind) {
    case BraskoInsightKind::externalDisplayThermalLoad:
        return critical ? "Thermal pressure is critical while an external display is active. Pause heavy work or "
                          "lower display load."
                        : "External display load is active during serious thermal pressure. Lower refresh rate or "
                          "unplug it during long work.";
    case BraskoInsightKind::probableClamshellHeat:
        return critical ? "Thermal pressure is critical while clamshell mode is active. Open the lid and pause heavy "
                          "work if you can."
                        : "Clamshell mode is active during serious thermal pressure. Open the lid during long heavy "
                          "work.";
    case BraskoInsightKind::chargingAddsHeat:
        return critical ? "Thermal pressure is critical while charging. Unplug briefly and pause heavy work if you can."
                        : "Charging is adding heat during serious thermal pressure. Unplug briefly if you need "
                          "steadier performance.";
    case BraskoInsightKind::backgroundIndexingLikely:
        return "Background indexing or setup work is likely active. Let it finish if you can; it usually settles on "
               "its own.";
    case BraskoInsightKind::topCpuOffender:
        return labelledBody(input, " is the main CPU load right now. Pausing it briefly may help your Mac cool.",
                            "A CPU-heavy app is active right now. Pausing it briefly may help your Mac cool.");
    case BraskoInsightKind::browserTabLikely:
        return labelledBody(input, " is the main browser load. Close the busy tab or pause the web app if you can.",
                            "A browser workload is adding heat. Close the busy tab or pause the web app if you can.");
    case BraskoInsightKind::developerBuildWorkload:
        return labelledBody(input, " is driving the build workload. Let it finish or switch to Low Power Mode.",
                            "A developer workload is adding heat. Let the build finish or switch to Low Power Mode.");
    case BraskoInsightKind::gamingFpsCapRecommended:
        return labelledBody(input, " is the main graphics load. Cap FPS or lower resolution for steadier thermals.",
                            "A game workload is adding heat. Cap FPS or lower resolution for steadier thermals.");
    case BraskoInsightKind::localAIWorkload:
        return labelledBody(input, " is running local AI workload. Pause the model if you need faster cooling.",
                            "A local AI workload is adding heat. Pause it briefly if you need faster cooling.");
    // Only the first of these has a rank, so the other two do not arrive through preferredInsight.
    // They are listed so that the switch names the same kinds as alertRank.
    case BraskoInsightKind::sustainedSeriousPressure:
    case BraskoInsightKind::normalForWorkload:
    case BraskoInsightKind::coolingRecovery:
        break;
    }
    return critical ? criticalFallbackBody : seriousFallbackBody;
}

bool ThermalAlertRuleEngine::snapshotContains(BraskoInsightKind kind, const ThermalAlertInput& input) {
    const auto& snapshot = input.recommendationSnapshot;
    if (snapshot.primaryInsight && snapshot.primaryInsight->kind == kind) {
        return true;
    }
    // An empty list gives false, so a snapshot without insights contains no kind.
    return std::any_of(snapshot.secondaryInsights.begin(), snapshot.secondaryInsights.end(),
                       [kind](const BraskoInsight& insight) { return insight.kind == kind; });
}

} // namespace torrivane
