/*
 * Turns one cycle's readings into candidate insights with fixed priorities, sorts them, and
 * settles which one is shown as primary. The rules are static and depend on their arguments alone;
 * memory enters only afterwards, when the top candidate is weighed against the last snapshot and
 * may have to wait for confirmation. The remaining places go to candidates of other kinds in
 * sorted order. The result is stored as the next cycle's reference, so evaluate should run once
 * per cycle: an extra call brings a waiting kind closer to being shown.
 */
#include "assistant/RecommendationEngine.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/Numeric.h"
#include "base/UnicodeText.h"

namespace torrivane {

namespace {

// Texts that more than one rule gives.
constexpr std::string_view criticalTitle = "Critical thermal pressure";
constexpr std::string_view criticalMessage = "macOS reports critical thermal pressure. Pause heavy work if you can.";
constexpr std::string_view indexingTitle = "Background indexing";
constexpr std::string_view indexingMessage = "Spotlight or setup work is active. It usually settles on its own.";

constexpr std::array<std::string_view, 9> gameWords{
    "steam", "epic games", "battle.net", "roblox", "minecraft", "riot", "league of legends", "unity", "unreal",
};
constexpr std::array<std::string_view, 4> localAIWords{"ollama", "lm studio", "llama", "mlx"};

// Plain case-sensitive substring search, so the word tables must stay in lower case to match the
// lowercased terms. A word may match anywhere inside a term, including in the middle of a path.
template <std::size_t Count>
bool anyTermContains(const std::vector<std::string>& terms, const std::array<std::string_view, Count>& words) {
    return std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
        return std::any_of(words.begin(), words.end(),
                           [&](std::string_view word) { return term.find(word) != std::string::npos; });
    });
}

BraskoInsight insight(BraskoInsightKind kind, BraskoInsightConfidence confidence, std::string_view title,
                      std::string message, std::optional<std::string> relatedOffenderID = std::nullopt) {
    return BraskoInsight{kind, confidence, std::string(title), std::move(message), std::move(relatedOffenderID)};
}

} // namespace

// Replacing the whole value clears the snapshot and the pending counter together. With no previous
// primary, the next evaluation shows its top candidate without waiting for confirmation.
void RecommendationEngine::reset() {
    *this = RecommendationEngine();
}

BraskoRecommendationSnapshot RecommendationEngine::evaluate(const ThermalScore& score,
                                                            const SystemContextSnapshot& context,
                                                            const ProcessOffenderSnapshot& offenders,
                                                            const RecommendationEngineConfiguration& configuration,
                                                            Date now) {
    const auto candidates = makeCandidates(score, context, offenders, configuration);
    // Settled before the secondary list is built, because that list leaves out the kind chosen
    // here, which need not be the top candidate's.
    BraskoInsight primary =
        stabilizedPrimaryInsight(candidates.front(), configuration.primaryInsightConfirmationCount());

    std::vector<BraskoInsight> secondary;
    const auto maximum = static_cast<std::size_t>(configuration.maximumSecondaryInsightCount());
    for (const auto& candidate : candidates) {
        if (secondary.size() >= maximum) {
            break;
        }
        // Compared with the primary actually shown. While a new kind waits for confirmation, it is
        // therefore the first secondary insight, provided the maximum is above 0.
        if (candidate.insight.kind != primary.kind) {
            secondary.push_back(candidate.insight);
        }
    }

    // Stored only now, since the stabilising step above reads the previous primary from this
    // member.
    lastSnapshot_ = BraskoRecommendationSnapshot{std::move(primary), std::move(secondary), now};
    return lastSnapshot_;
}

std::string RecommendationEngine::offenderLabel(const ProcessOffender& offender) {
    return offender.displayName() + " (" + std::to_string(roundedToInteger(offender.cpuPercent())) + "% CPU)";
}

std::vector<RecommendationEngine::RecommendationCandidate>
RecommendationEngine::makeCandidates(const ThermalScore& score, const SystemContextSnapshot& context,
                                     const ProcessOffenderSnapshot& offenders,
                                     const RecommendationEngineConfiguration& configuration) {
    using Kind = BraskoInsightKind;
    using Confidence = BraskoInsightConfidence;
    const ThermalLevel level = score.level();
    const bool aboveNormal = level != ThermalLevel::normal;
    std::vector<RecommendationCandidate> candidates;

    const auto& sustained = context.sustainedPressure;
    // Priorities 0 and 5 are the only ones at or below 10, the limit under which a candidate
    // becomes primary without confirmation. A new rule numbered in that range would skip the
    // waiting too.
    if (level == ThermalLevel::critical) {
        candidates.push_back(
            {insight(Kind::sustainedSeriousPressure, Confidence::high, criticalTitle, std::string(criticalMessage)),
             0});
    } else if (sustained.isSustained() && sustained.currentLevel().value_or(level) >= ThermalLevel::serious) {
        // Reached when the tracked level, or the score's level if none is tracked, is serious or
        // worse. The tracked level wins: a score that has dropped to fair still gives this insight
        // while the tracker reports sustained serious pressure.
        candidates.push_back({insight(Kind::sustainedSeriousPressure, Confidence::high, "Sustained thermal pressure",
                                      "macOS has reported serious thermal pressure for a while. Pause the heavy task "
                                      "or use Low Power Mode for steadier work."),
                              5});
    }

    // At serious or critical a falling trend is left out, so that "No action needed" never stands
    // beside advice to pause heavy work.
    if (score.trend() == ThermalTrend::cooling && (level == ThermalLevel::normal || level == ThermalLevel::fair)) {
        candidates.push_back({insight(Kind::coolingRecovery, Confidence::high, "Cooling down",
                                      "Temperature is falling. No action needed."),
                              20});
    }

    const auto& displays = context.displays;
    if (configuration.includeContextInsights() && aboveNormal && displays.isAvailable() &&
        displays.externalDisplayCount() >= 1) {
        // An external display without a built-in one is read as a closed lid. The two display
        // insights exclude each other, and the clamshell one (15) ranks ahead of cooling (20)
        // while the plain one (25) ranks behind it.
        if (displays.builtInDisplayCount() < 1) {
            candidates.push_back({insight(Kind::probableClamshellHeat, Confidence::high, "Clamshell heat",
                                          "Clamshell mode may be trapping heat. Open the lid during long heavy work."),
                                  15});
        } else {
            candidates.push_back({insight(Kind::externalDisplayThermalLoad, Confidence::medium, "External display load",
                                          "External display load may be adding heat. Lower refresh rate or unplug it "
                                          "during long work."),
                                  25});
        }
    }

    if (configuration.includeProcessInsights() && offenders.state == ProcessOffenderSnapshotState::ready) {
        // At normal level 80 still beats the fallback's 90, so active indexing is named ahead of
        // "Normal workload". Above normal, 45 puts it ahead of charging at 50.
        if (offenders.isIndexingOrSetupLikely) {
            candidates.push_back({insight(Kind::backgroundIndexingLikely, Confidence::medium, indexingTitle,
                                          std::string(indexingMessage)),
                                  aboveNormal ? 45 : 80});
        }
        // Only the first entry is examined, so the list must arrive with the biggest consumer in
        // front. Exactly 5.0% is enough to be named.
        if (aboveNormal && !offenders.offenders.empty() && offenders.offenders.front().cpuPercent() >= 5.0) {
            candidates.push_back(offenderInsight(offenders.offenders.front(), level));
        }
    }

    const auto& power = context.power;
    // An unknown charging state counts as not charging.
    if (configuration.includeContextInsights() && aboveNormal && power.isAvailable() && power.isOnExternalPower() &&
        power.isCharging().value_or(false)) {
        candidates.push_back({insight(Kind::chargingAddsHeat, Confidence::medium, "Charging heat",
                                      "Charging can add heat during heavy work. Unplug briefly if you need faster "
                                      "cooling."),
                              50});
    }

    // Each level adds its own fallback here, which is what lets evaluate take the front candidate
    // without an empty check. All but the critical one rank behind the more specific rules.
    switch (level) {
    case ThermalLevel::normal:
        candidates.push_back({insight(Kind::normalForWorkload, Confidence::high, "Normal workload",
                                      "This looks normal for the current workload. No action needed."),
                              90});
        break;
    case ThermalLevel::fair:
        candidates.push_back({insight(Kind::normalForWorkload, Confidence::medium, "Elevated but manageable",
                                      "Thermal pressure is elevated, but this still looks manageable. No action "
                                      "needed yet."),
                              85});
        break;
    case ThermalLevel::serious:
        candidates.push_back({insight(Kind::sustainedSeriousPressure, Confidence::medium, "Serious thermal pressure",
                                      "macOS reports serious thermal pressure. Pause heavy work if performance feels "
                                      "uneven."),
                              70});
        break;
    case ThermalLevel::critical:
        // Repeats the candidate pushed at the top for this level. The copy is never shown:
        // priority 0 makes this kind primary at once, and the secondary list skips the primary's
        // kind.
        candidates.push_back(
            {insight(Kind::sustainedSeriousPressure, Confidence::high, criticalTitle, std::string(criticalMessage)),
             0});
        break;
    }

    // Stability matters when kind and priority both match. At fair, the indexing flag and a top
    // consumer in the indexing category each give backgroundIndexingLikely at 45; the flag's
    // candidate was pushed first and stays ahead.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RecommendationCandidate& left, const RecommendationCandidate& right) {
                         if (left.priority != right.priority) {
                             return left.priority < right.priority;
                         }
                         return insightKindPrecedes(left.insight.kind, right.insight.kind);
                     });
    return candidates;
}

// Tries the word tables first, then the category, and returns exactly one candidate for the
// consumer.
RecommendationEngine::RecommendationCandidate RecommendationEngine::offenderInsight(const ProcessOffender& offender,
                                                                                    ThermalLevel level) {
    using Kind = BraskoInsightKind;
    using Confidence = BraskoInsightConfidence;
    const std::string label = offenderLabel(offender);
    const std::string& id = offender.id();
    // Written "a / b": a at normal or fair, b at serious or critical.
    const bool mild = level == ThermalLevel::normal || level == ThermalLevel::fair;
    // Every pair passed to this lies between the external display insight (25) and charging (50),
    // so a severe level moves the consumer up without overtaking the display advice.
    const auto byLevel = [mild](int mildPriority, int severePriority) { return mild ? mildPriority : severePriority; };

    // The bundle path is searched as well, so a program stored under a folder named "steam" counts
    // as a game whatever its own name.
    std::vector<std::string> terms{lowercased(offender.displayName())};
    for (const auto& term : {offender.bundleIdentifier(), offender.appBundlePath()}) {
        if (term) {
            terms.push_back(lowercased(*term));
        }
    }

    // The name rules come first, so a browser named like a game counts as a game.
    if (anyTermContains(terms, gameWords)) {
        return {insight(Kind::gamingFpsCapRecommended, Confidence::medium, "Game workload",
                        label + " is the main load. Cap FPS or lower resolution for steadier thermals.", id),
                35};
    }
    // Reached only when no game word matched; a consumer matching both tables is reported as a
    // game.
    if (anyTermContains(terms, localAIWords)) {
        return {insight(Kind::localAIWorkload, Confidence::medium, "Local AI workload",
                        label + " is the main load. Pause the local model if you need the Mac to cool faster.", id),
                35};
    }
    switch (offender.category()) {
    case ProcessOffenderCategory::backgroundSystem:
    case ProcessOffenderCategory::system:
        // Fixed at 55 for every level, behind charging (50) but ahead of the serious fallback
        // (70). The text leaves out the consumer's label, though its id is still attached.
        return {insight(Kind::backgroundIndexingLikely, Confidence::low, "System workload",
                        "A system workload is active. It usually settles without manual action.", id),
                55};
    case ProcessOffenderCategory::indexingOrSetup:
        return {
            insight(Kind::backgroundIndexingLikely, Confidence::high, indexingTitle, std::string(indexingMessage), id),
            byLevel(45, 35)};
    case ProcessOffenderCategory::developerWorkload:
        return {insight(Kind::developerBuildWorkload, Confidence::high, "Developer workload",
                        label + " is the main load. Let the build finish or use Low Power Mode for steadier thermals.",
                        id),
                byLevel(40, 30)};
    case ProcessOffenderCategory::browserWorkload:
        return {insight(Kind::browserTabLikely, Confidence::medium, "Browser workload",
                        label + " is the main load. A busy tab or web app may be adding heat.", id),
                byLevel(40, 30)};
    // Both leave the switch for the general insight below, which needs no knowledge of the
    // workload.
    case ProcessOffenderCategory::userApplication:
    case ProcessOffenderCategory::unknown:
        break;
    }
    return {insight(Kind::topCpuOffender, Confidence::medium, "Top CPU offender",
                    label + " is the main load. Quit or pause it if you need the Mac to cool faster.", id),
            byLevel(42, 30)};
}

// Decides whether the top candidate may replace the primary shown last cycle. A different,
// non-urgent kind has to lead for confirmationCount evaluations in a row.
BraskoInsight RecommendationEngine::stabilizedPrimaryInsight(const RecommendationCandidate& top,
                                                             int confirmationCount) {
    const auto& previous = lastSnapshot_.primaryInsight;
    const auto clearPending = [this] {
        pendingPrimaryKind_.reset();
        pendingPrimaryCount_ = 0;
    };
    // The same kind takes the current cycle's texts; urgent candidates replace at once.
    if (!previous || previous->kind == top.insight.kind || top.priority <= 10) {
        clearPending();
        return top.insight;
    }
    // Another kind on top restarts the count. With a count of 2 and A shown, the tops B, C, B, B
    // count 1, 1, 1, 2, so B replaces A on the fourth cycle. A returning to the top in between
    // would clear the count as well.
    if (pendingPrimaryKind_ == top.insight.kind) {
        ++pendingPrimaryCount_;
    } else {
        pendingPrimaryKind_ = top.insight.kind;
        pendingPrimaryCount_ = 1;
    }
    // Tested after counting, so a confirmation count of 1 lets a new kind through in its first
    // cycle.
    if (pendingPrimaryCount_ >= confirmationCount) {
        clearPending();
        return top.insight;
    }
    // Last cycle's insight is returned with its old texts, even if its rule gave no candidate this
    // time.
    return *previous;
}

} // namespace torrivane
