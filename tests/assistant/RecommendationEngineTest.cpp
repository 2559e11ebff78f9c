/*
 * Feeds hand-built thermal, context and offender inputs to the recommendation engine and checks
 * which insight becomes the primary and which become secondaries. The inputs turn into candidates
 * with a priority, where a lower number comes first. The engine also keeps state between
 * evaluations: a new top kind normally has to lead for a configured number of cycles before it
 * replaces the old primary. Rule tests therefore use a fresh engine or the static functions, while
 * sequence tests keep one engine and feed it cycles in order.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/RecommendationEngine.h"

namespace torrivane {
namespace {

using Kind = BraskoInsightKind;

// Varies the level and the trend. The system state and the pressure level stay nominal even for a
// critical score, so what the tests see follows from the level passed here.
ThermalScore score(ThermalLevel level, ThermalTrend trend = ThermalTrend::stable) {
    return ThermalScore(50, level, 0, false, 1, std::nullopt, ThermalDataSource::official, SystemThermalState::nominal,
                        ThermalPressureLevel::nominal, trend, Date{});
}

// Builds the identifier as "process:" plus the display name, which is the value that later shows
// up in relatedOffenderID, for example "process:Music".
ProcessOffender offender(std::string displayName, double cpuPercent,
                         ProcessOffenderCategory category = ProcessOffenderCategory::userApplication,
                         std::optional<std::string> bundleIdentifier = std::nullopt,
                         std::optional<std::string> appBundlePath = std::nullopt) {
    // displayName is copied, not moved, because it is read twice in one call and the order in
    // which arguments are evaluated is not fixed.
    return ProcessOffender("process:" + displayName, displayName, std::move(bundleIdentifier), std::move(appBundlePath),
                           100, 1, cpuPercent, category, true, {}, {}, std::nullopt);
}

// The indexing flag is independent of the list: it can be set with an empty list or next to an
// unrelated process, and it gives a candidate of its own.
ProcessOffenderSnapshot ready(std::vector<ProcessOffender> list, bool indexing = false) {
    return ProcessOffenderSnapshot{ProcessOffenderSnapshotState::ready, std::move(list), indexing, Date{}};
}

// Fills in the displays and leaves the rest of the context empty, so power and sustained pressure
// add no candidate unless a test sets them afterwards.
SystemContextSnapshot withDisplays(bool available, int active, int builtIn, int external) {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.displays = DisplayContextSnapshot(available, active, builtIn, external);
    return context;
}

// isCharging is optional because the charging state can be unknown, and the charging rule treats
// unknown as not charging.
SystemContextSnapshot withPower(bool available, PowerSourceKind source, std::optional<bool> isCharging) {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.power = PowerContextSnapshot(available, source, 50, isCharging, false, false, std::nullopt, std::nullopt);
    return context;
}

// The current level may be absent, in which case the rule falls back to the level of the score.
// The other two values are the same in all tests that use this helper.
SystemContextSnapshot withSustained(bool isSustained, std::optional<ThermalLevel> currentLevel) {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.sustainedPressure = SustainedThermalPressureSnapshot(isSustained, 130, currentLevel, ThermalLevel::serious);
    return context;
}

// Keeps the order and repeated kinds, so a comparison also catches a wrong rank or a duplicate.
std::vector<Kind> kinds(const std::vector<BraskoInsight>& insights) {
    std::vector<Kind> result;
    for (const auto& insight : insights) {
        result.push_back(insight.kind);
    }
    return result;
}

// One evaluation on a fresh engine: the primary is the top candidate and the
// secondaries the next ones of other kinds, so the pair shows the sorted list.
BraskoRecommendationSnapshot
evaluateOnce(const ThermalScore& thermal, const SystemContextSnapshot& context = SystemContextSnapshot::empty,
             const ProcessOffenderSnapshot& offenders = ProcessOffenderSnapshot::empty,
             const RecommendationEngineConfiguration& configuration = RecommendationEngineConfiguration::defaultValue) {
    // A new engine has no primary to protect, so the top candidate is taken at once although the
    // default configuration asks for two cycles.
    RecommendationEngine engine;
    return engine.evaluate(thermal, context, offenders, configuration, dateFromSecondsSince1970(100));
}

// The confirmation count has a floor of 1 and the secondary count is held between 0 and 2. So (0,
// 5) becomes 1 and 2, (-3, -1) becomes 1 and 0, and a confirmation count of 7 is kept as it is.
TEST(RecommendationEngineConfiguration, ClampsCounts) {
    const RecommendationEngineConfiguration clamped(0, 5, false, true);
    EXPECT_EQ(clamped.primaryInsightConfirmationCount(), 1);
    EXPECT_EQ(clamped.maximumSecondaryInsightCount(), 2);
    EXPECT_FALSE(clamped.includeProcessInsights());
    EXPECT_TRUE(clamped.includeContextInsights());
    EXPECT_EQ(RecommendationEngineConfiguration(-3, -1, true, true).primaryInsightConfirmationCount(), 1);
    EXPECT_EQ(RecommendationEngineConfiguration(-3, -1, true, true).maximumSecondaryInsightCount(), 0);
    EXPECT_EQ(RecommendationEngineConfiguration(7, 1, true, true).primaryInsightConfirmationCount(), 7);
    EXPECT_EQ(RecommendationEngineConfiguration::defaultValue, RecommendationEngineConfiguration(2, 2, true, true));
}

// With an empty context, no offenders and a stable trend, nothing but the level can produce an
// insight, so the full texts can be compared.
TEST(RecommendationEngine, LevelRuleGivesTheLevelsInsight) {
    struct Case {
        ThermalLevel level;
        Kind kind;
        BraskoInsightConfidence confidence;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {ThermalLevel::normal, Kind::normalForWorkload, BraskoInsightConfidence::high, "Normal workload",
         "This looks normal for the current workload. No action needed."},
        {ThermalLevel::fair, Kind::normalForWorkload, BraskoInsightConfidence::medium, "Elevated but manageable",
         "Thermal pressure is elevated, but this still looks manageable. No action needed yet."},
        {ThermalLevel::serious, Kind::sustainedSeriousPressure, BraskoInsightConfidence::medium,
         "Serious thermal pressure",
         "macOS reports serious thermal pressure. Pause heavy work if performance feels uneven."},
        {ThermalLevel::critical, Kind::sustainedSeriousPressure, BraskoInsightConfidence::high,
         "Critical thermal pressure", "macOS reports critical thermal pressure. Pause heavy work if you can."},
    };
    for (const auto& testCase : cases) {
        const auto snapshot = evaluateOnce(score(testCase.level));
        ASSERT_TRUE(snapshot.primaryInsight);
        EXPECT_EQ(*snapshot.primaryInsight,
                  (BraskoInsight{testCase.kind, testCase.confidence, testCase.title, testCase.message, std::nullopt}));
        // Critical yields two candidates of the same kind, one from the pressure rule and one from
        // the level rule. The second must not come back as a secondary, because the primary's kind
        // is skipped there.
        EXPECT_TRUE(snapshot.secondaryInsights.empty());
        EXPECT_EQ(snapshot.measuredAt, dateFromSecondsSince1970(100));
    }
}

TEST(RecommendationEngine, CriticalLevelPutsTwoPressureCandidatesFirstNeitherSecondary) {
    // Clamshell (15) and charging (50) follow the two priority-0 pressure candidates.
    SystemContextSnapshot context = withDisplays(true, 1, 0, 1);
    context.power =
        PowerContextSnapshot(true, PowerSourceKind::acPower, 40, true, false, false, std::nullopt, std::nullopt);
    const auto snapshot = evaluateOnce(score(ThermalLevel::critical), context);
    ASSERT_TRUE(snapshot.primaryInsight);
    EXPECT_EQ(snapshot.primaryInsight->kind, Kind::sustainedSeriousPressure);
    EXPECT_EQ(snapshot.primaryInsight->title, "Critical thermal pressure");
    // The sorted priorities are 0, 0, 15 and 50. The first 0 becomes the primary, the second is
    // skipped for having the same kind, and 15 and 50 fill the two default places.
    EXPECT_EQ(kinds(snapshot.secondaryInsights),
              (std::vector<Kind>{Kind::probableClamshellHeat, Kind::chargingAddsHeat}));
}

// The rule needs the sustained flag and a level of at least serious. The tracker's level wins over
// the score's when it is present: a fair score with a critical tracker fires the rule, while a
// serious score with a fair tracker does not.
TEST(RecommendationEngine, SustainedPressureRule) {
    struct Case {
        ThermalLevel level;
        bool isSustained;
        std::optional<ThermalLevel> currentLevel;
        bool expectSustainedTexts;
    };
    const Case cases[] = {
        {ThermalLevel::serious, true, ThermalLevel::serious, true},
        {ThermalLevel::serious, true, std::nullopt, true}, // absent level counts as L
        {ThermalLevel::fair, true, std::nullopt, false},
        {ThermalLevel::fair, true, ThermalLevel::critical, true}, // the tracker's level decides
        {ThermalLevel::serious, true, ThermalLevel::fair, false},
        {ThermalLevel::serious, false, ThermalLevel::serious, false},
    };
    for (const auto& testCase : cases) {
        const auto snapshot =
            evaluateOnce(score(testCase.level), withSustained(testCase.isSustained, testCase.currentLevel));
        ASSERT_TRUE(snapshot.primaryInsight);
        // Compares the title because the kind cannot tell the rules apart: at serious, the plain
        // level rule also gives sustainedSeriousPressure, with the title "Serious thermal
        // pressure".
        EXPECT_EQ(snapshot.primaryInsight->title == "Sustained thermal pressure", testCase.expectSustainedTexts)
            << static_cast<int>(testCase.level) << " " << testCase.isSustained;
        if (testCase.expectSustainedTexts) {
            EXPECT_EQ(snapshot.primaryInsight->message,
                      "macOS has reported serious thermal pressure for a while. Pause the heavy task or use Low Power "
                      "Mode for steadier work.");
        }
    }
}

TEST(RecommendationEngine, CoolingAtNormalOrFairOnly) {
    const auto fair = evaluateOnce(score(ThermalLevel::fair, ThermalTrend::cooling));
    EXPECT_EQ(*fair.primaryInsight, (BraskoInsight{Kind::coolingRecovery, BraskoInsightConfidence::high, "Cooling down",
                                                   "Temperature is falling. No action needed.", std::nullopt}));
    // Cooling has priority 20 and the fair level 85, so the level insight drops to second place
    // but is still shown.
    EXPECT_EQ(kinds(fair.secondaryInsights), std::vector<Kind>{Kind::normalForWorkload});
    // Any cooling candidate would have a different kind from the pressure insight and so leave one
    // secondary, whichever of the two came first. An empty list therefore shows that none was
    // made.
    EXPECT_EQ(evaluateOnce(score(ThermalLevel::serious, ThermalTrend::cooling)).secondaryInsights.size(), 0u);
}

// No built-in display and one external display count as a closed lid; a built-in display together
// with an external one counts as external load. Neither applies at the normal level, without
// display data, without an external display, or with context insights turned off.
TEST(RecommendationEngine, DisplayRules) {
    struct Case {
        ThermalLevel level;
        // The values are availability, then the active, built-in and external counts. {true, 3, 1,
        // 2} is three active displays, two of them external.
        DisplayContextSnapshot displays;
        bool includeContext;
        std::optional<Kind> expected;
    };
    const Case cases[] = {
        {ThermalLevel::fair, {true, 1, 0, 1}, true, Kind::probableClamshellHeat},
        {ThermalLevel::serious, {true, 2, 1, 1}, true, Kind::externalDisplayThermalLoad},
        {ThermalLevel::fair, {true, 3, 1, 2}, true, Kind::externalDisplayThermalLoad},
        {ThermalLevel::normal, {true, 1, 0, 1}, true, std::nullopt},
        {ThermalLevel::fair, {false, 1, 0, 1}, true, std::nullopt},
        {ThermalLevel::fair, {true, 1, 1, 0}, true, std::nullopt},
        {ThermalLevel::fair, {true, 1, 0, 1}, false, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SystemContextSnapshot context = SystemContextSnapshot::empty;
        context.displays = testCase.displays;
        const auto snapshot = evaluateOnce(score(testCase.level), context, ProcessOffenderSnapshot::empty,
                                           RecommendationEngineConfiguration(2, 2, true, testCase.includeContext));
        if (testCase.expected) {
            EXPECT_EQ(snapshot.primaryInsight->kind, *testCase.expected);
        } else {
            // Without a display insight the level rule is alone, so its insight leads and there is
            // nothing left for a secondary.
            EXPECT_TRUE(snapshot.primaryInsight->kind == Kind::normalForWorkload ||
                        snapshot.primaryInsight->kind == Kind::sustainedSeriousPressure);
            EXPECT_TRUE(snapshot.secondaryInsights.empty());
        }
    }
    // The table compares kinds; the full texts and confidences are checked here, once for each of
    // the two display insights.
    const auto clamshell = evaluateOnce(score(ThermalLevel::fair), withDisplays(true, 1, 0, 1));
    EXPECT_EQ(
        *clamshell.primaryInsight,
        (BraskoInsight{Kind::probableClamshellHeat, BraskoInsightConfidence::high, "Clamshell heat",
                       "Clamshell mode may be trapping heat. Open the lid during long heavy work.", std::nullopt}));
    const auto external = evaluateOnce(score(ThermalLevel::fair), withDisplays(true, 2, 1, 1));
    EXPECT_EQ(*external.primaryInsight,
              (BraskoInsight{Kind::externalDisplayThermalLoad, BraskoInsightConfidence::medium, "External display load",
                             "External display load may be adding heat. Lower refresh rate or unplug it during long "
                             "work.",
                             std::nullopt}));
}

// The conditions have to hold together: power data available, mains or UPS as the source,
// isCharging present and true, a level above normal, and context insights on. The first two rows
// meet them, and the others break one each.
TEST(RecommendationEngine, ChargingOnlyOnExternalPowerWhileCharging) {
    struct Case {
        ThermalLevel level;
        bool available;
        PowerSourceKind source;
        std::optional<bool> isCharging;
        bool includeContext;
        bool expected;
    };
    const Case cases[] = {
        {ThermalLevel::fair, true, PowerSourceKind::acPower, true, true, true},
        {ThermalLevel::serious, true, PowerSourceKind::upsPower, true, true, true},
        {ThermalLevel::fair, true, PowerSourceKind::acPower, false, true, false},
        {ThermalLevel::fair, true, PowerSourceKind::acPower, std::nullopt, true, false},
        {ThermalLevel::fair, true, PowerSourceKind::batteryPower, true, true, false},
        {ThermalLevel::fair, true, PowerSourceKind::unknown, true, true, false},
        {ThermalLevel::fair, false, PowerSourceKind::acPower, true, true, false},
        {ThermalLevel::normal, true, PowerSourceKind::acPower, true, true, false},
        {ThermalLevel::fair, true, PowerSourceKind::acPower, true, false, false},
    };
    for (const auto& testCase : cases) {
        const auto snapshot = evaluateOnce(
            score(testCase.level), withPower(testCase.available, testCase.source, testCase.isCharging),
            ProcessOffenderSnapshot::empty, RecommendationEngineConfiguration(2, 2, true, testCase.includeContext));
        // Charging has priority 50 and still becomes the primary in both expected rows. So the
        // plain level insight ranks behind it not just at fair (85) but also at serious, as long
        // as the pressure is not sustained.
        const bool charging = snapshot.primaryInsight->kind == Kind::chargingAddsHeat;
        EXPECT_EQ(charging, testCase.expected) << toRawValue(testCase.source);
        if (charging) {
            EXPECT_EQ(snapshot.primaryInsight->message, "Charging can add heat during heavy work. Unplug briefly if "
                                                        "you need faster cooling.");
            EXPECT_EQ(snapshot.primaryInsight->title, "Charging heat");
        }
    }
}

// 12.5 gives 13 and 0.5 gives 1. Rounding halves to the nearest even number would give 12 and 0,
// so the rounding mode matters here. 5.49 goes down to 5.
TEST(RecommendationEngine, OffenderLabelRoundsHalvesAwayFromZero) {
    EXPECT_EQ(RecommendationEngine::offenderLabel(offender("Example", 86.6)), "Example (87% CPU)");
    EXPECT_EQ(RecommendationEngine::offenderLabel(offender("Example", 12.5)), "Example (13% CPU)");
    EXPECT_EQ(RecommendationEngine::offenderLabel(offender("Example", 5.49)), "Example (5% CPU)");
    EXPECT_EQ(RecommendationEngine::offenderLabel(offender("Example", 0.5)), "Example (1% CPU)");
}

// An offender is tested for game words first, then for AI words, and its category decides only
// when neither matches. The words are looked up in the display name, the bundle identifier and the
// bundle path, and a match may sit inside a longer word, as "riot" does in "Patriots".
TEST(RecommendationEngine, OffenderRulesFirstMatchWins) {
    using Category = ProcessOffenderCategory;
    using Confidence = BraskoInsightConfidence;
    struct Case {
        const char* name;
        ProcessOffender top;
        Kind kind;
        Confidence confidence;
        // Lower ranks earlier, so a category with a smaller serious value moves up as the heat
        // rises. A developer workload goes from 40 to 30 and so passes a game, which stays at 35;
        // an indexing process goes from 45 to 35.
        int fairPriority;
        int seriousPriority;
        const char* title;
        std::string message;
    };
    // Builds the expected text from the label, which already holds the rounded share: 33.3 percent
    // for "LM Studio" appears as "(33% CPU)".
    const auto game = [](const std::string& label) {
        return label + " is the main load. Cap FPS or lower resolution for steadier thermals.";
    };
    const auto ai = [](const std::string& label) {
        return label + " is the main load. Pause the local model if you need the Mac to cool faster.";
    };
    // Names no process, and neither does the indexing text. The insight still points to its
    // process through relatedOffenderID.
    const std::string system = "A system workload is active. It usually settles without manual action.";
    // Several rows set a name against a category to fix the order of the checks. "Steam Browser"
    // is a browser by category yet gives a game insight, "LM Studio" is a developer workload yet
    // gives the AI insight, and "Unreal Ollama" matches both word lists and takes the game branch.
    const Case cases[] = {
        {"riot inside a word", offender("Patriots Viewer", 20), Kind::gamingFpsCapRecommended, Confidence::medium, 35,
         35, "Game workload", game("Patriots Viewer (20% CPU)")},
        {"unity inside a word", offender("Community Hub", 20), Kind::gamingFpsCapRecommended, Confidence::medium, 35,
         35, "Game workload", game("Community Hub (20% CPU)")},
        {"browser named like a game", offender("Steam Browser", 20, Category::browserWorkload),
         Kind::gamingFpsCapRecommended, Confidence::medium, 35, 35, "Game workload", game("Steam Browser (20% CPU)")},
        {"game word in the bundle identifier",
         offender("Launcher", 20, Category::userApplication, std::string("com.Battle.net.app")),
         Kind::gamingFpsCapRecommended, Confidence::medium, 35, 35, "Game workload", game("Launcher (20% CPU)")},
        {"capitalised Llama in the path",
         offender("Runner", 20, Category::unknown, std::nullopt, std::string("/Applications/Llama Chat.app")),
         Kind::localAIWorkload, Confidence::medium, 35, 35, "Local AI workload", ai("Runner (20% CPU)")},
        {"LM Studio over its category", offender("LM Studio", 33.3, Category::developerWorkload), Kind::localAIWorkload,
         Confidence::medium, 35, 35, "Local AI workload", ai("LM Studio (33% CPU)")},
        {"game words before AI words", offender("Unreal Ollama", 10), Kind::gamingFpsCapRecommended, Confidence::medium,
         35, 35, "Game workload", game("Unreal Ollama (10% CPU)")},
        {"system", offender("kernel_task", 20, Category::system), Kind::backgroundIndexingLikely, Confidence::low, 55,
         55, "System workload", system},
        {"background system", offender("cloudd", 20, Category::backgroundSystem), Kind::backgroundIndexingLikely,
         Confidence::low, 55, 55, "System workload", system},
        {"indexing", offender("mds_stores", 20, Category::indexingOrSetup), Kind::backgroundIndexingLikely,
         Confidence::high, 45, 35, "Background indexing",
         "Spotlight or setup work is active. It usually settles on its own."},
        {"developer", offender("Xcode", 40, Category::developerWorkload), Kind::developerBuildWorkload,
         Confidence::high, 40, 30, "Developer workload",
         "Xcode (40% CPU) is the main load. Let the build finish or use Low Power Mode for steadier thermals."},
        {"browser", offender("Safari", 40, Category::browserWorkload), Kind::browserTabLikely, Confidence::medium, 40,
         30, "Browser workload", "Safari (40% CPU) is the main load. A busy tab or web app may be adding heat."},
        {"user application", offender("Photos", 40, Category::userApplication), Kind::topCpuOffender,
         Confidence::medium, 42, 30, "Top CPU offender",
         "Photos (40% CPU) is the main load. Quit or pause it if you need the Mac to cool faster."},
        {"unknown", offender("worker", 40, Category::unknown), Kind::topCpuOffender, Confidence::medium, 42, 30,
         "Top CPU offender", "worker (40% CPU) is the main load. Quit or pause it if you need the Mac to cool faster."},
        {"no game word in a plain name", offender("Notes", 40, Category::unknown), Kind::topCpuOffender,
         Confidence::medium, 42, 30, "Top CPU offender",
         "Notes (40% CPU) is the main load. Quit or pause it if you need the Mac to cool faster."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const BraskoInsight expected{testCase.kind, testCase.confidence, testCase.title, testCase.message,
                                     testCase.top.id()};
        // Compares the whole candidate, so the priority is checked along with the texts. The
        // expected insight is shared by both levels, since the level changes the rank but not the
        // wording.
        EXPECT_EQ(RecommendationEngine::offenderInsight(testCase.top, ThermalLevel::fair),
                  (RecommendationEngine::RecommendationCandidate{expected, testCase.fairPriority}));
        EXPECT_EQ(RecommendationEngine::offenderInsight(testCase.top, ThermalLevel::critical),
                  (RecommendationEngine::RecommendationCandidate{expected, testCase.seriousPriority}));
    }
}

TEST(RecommendationEngine, CandidatesSortedByPriority) {
    // Critical, clamshell, an indexing flag, a developer consumer, charging.
    SystemContextSnapshot context = withDisplays(true, 1, 0, 1);
    context.power =
        PowerContextSnapshot(true, PowerSourceKind::acPower, 40, true, false, false, std::nullopt, std::nullopt);
    // Sustained and critical at once: the pressure rule then gives the critical text at priority
    // 0, not the sustained text at priority 5.
    context.sustainedPressure =
        SustainedThermalPressureSnapshot(true, 200, ThermalLevel::critical, ThermalLevel::serious);
    // Calls the static step before any selection, so both pressure candidates are still in the
    // list and no limit on secondaries applies. The second offender adds nothing: Steam would be a
    // game candidate at 35, but only the first in the list is considered.
    const auto candidates = RecommendationEngine::makeCandidates(
        score(ThermalLevel::critical), context,
        ready({offender("Xcode", 60, ProcessOffenderCategory::developerWorkload), offender("Steam", 50)}, true),
        RecommendationEngineConfiguration::defaultValue);
    std::vector<std::pair<Kind, int>> order;
    for (const auto& candidate : candidates) {
        order.emplace_back(candidate.insight.kind, candidate.priority);
    }
    // At critical the developer workload uses its lower value of 30, which puts it ahead of the
    // indexing flag at 45 and charging at 50.
    EXPECT_EQ(order, (std::vector<std::pair<Kind, int>>{
                         {Kind::sustainedSeriousPressure, 0},
                         {Kind::sustainedSeriousPressure, 0},
                         {Kind::probableClamshellHeat, 15},
                         {Kind::developerBuildWorkload, 30},
                         {Kind::backgroundIndexingLikely, 45},
                         {Kind::chargingAddsHeat, 50},
                     }));
    // The pressure rule and the level rule give the same texts at critical.
    EXPECT_EQ(candidates[0], candidates[1]);
    EXPECT_EQ(candidates[0].insight.message, "macOS reports critical thermal pressure. Pause heavy work if you can.");
}

// The top offender counts from 5.0 percent upwards, with the limit included: 4.9 gives nothing and
// 5.0 gives an insight. The snapshot must also be ready, process insights must be on, and the
// level must be above normal.
TEST(RecommendationEngine, OffenderThresholdStateAndLevel) {
    struct Case {
        const char* name;
        ThermalLevel level;
        ProcessOffenderSnapshot offenders;
        bool includeProcess;
        std::vector<Kind> expected; // primary, then secondaries
    };
    // The "collecting" and "process insights off" rows also set the indexing flag, so they show
    // that both conditions hold back the flag's candidate as well as the offender's.
    const Case cases[] = {
        {"4.9 %", ThermalLevel::fair, ready({offender("Photos", 4.9)}), true, {Kind::normalForWorkload}},
        {"5.0 %",
         ThermalLevel::fair,
         ready({offender("Photos", 5.0)}),
         true,
         {Kind::topCpuOffender, Kind::normalForWorkload}},
        {"collecting",
         ThermalLevel::fair,
         ProcessOffenderSnapshot{ProcessOffenderSnapshotState::collecting, {offender("Photos", 50)}, true, Date{}},
         true,
         {Kind::normalForWorkload}},
        {"process insights off",
         ThermalLevel::fair,
         ready({offender("Photos", 50)}, true),
         false,
         {Kind::normalForWorkload}},
        {"ready but empty", ThermalLevel::serious, ready({}), true, {Kind::sustainedSeriousPressure}},
        // At normal the indexing flag (80) comes before the level (90), but no offender insight is made.
        {"normal with indexing flag",
         ThermalLevel::normal,
         ready({offender("Photos", 50)}, true),
         true,
         {Kind::backgroundIndexingLikely, Kind::normalForWorkload}},
    };
    for (const auto& testCase : cases) {
        const auto snapshot = evaluateOnce(score(testCase.level), SystemContextSnapshot::empty, testCase.offenders,
                                           RecommendationEngineConfiguration(2, 2, testCase.includeProcess, true));
        // Puts the ranking back together from the snapshot, primary first. That works because a
        // fresh engine takes the top candidate directly as its primary.
        std::vector<Kind> order{snapshot.primaryInsight->kind};
        for (const auto kind : kinds(snapshot.secondaryInsights)) {
            order.push_back(kind);
        }
        EXPECT_EQ(order, testCase.expected) << testCase.name;
    }
    // The flag is enough without any listed process. Its insight has medium confidence and no
    // related offender, whereas an indexing process found in the list gives high confidence and
    // its identifier.
    const auto flagged = evaluateOnce(score(ThermalLevel::normal), SystemContextSnapshot::empty, ready({}, true));
    EXPECT_EQ(*flagged.primaryInsight,
              (BraskoInsight{Kind::backgroundIndexingLikely, BraskoInsightConfidence::medium, "Background indexing",
                             "Spotlight or setup work is active. It usually settles on its own.", std::nullopt}));
}

// The inputs of one cycle in a sequence.
struct Situation {
    ThermalLevel level;
    ThermalTrend trend;
    // Offenders are not part of a situation; runCycles passes an empty offender snapshot in each
    // cycle.
    SystemContextSnapshot context;
};

// Top candidates: normalForWorkload (85), probableClamshellHeat (15), coolingRecovery (20),
// sustainedSeriousPressure (5 and 0).
const Situation fair{ThermalLevel::fair, ThermalTrend::stable, SystemContextSnapshot::empty};
// The clamshell (15) outranks cooling (20) and the level (85), but it is not urgent, so it still
// has to be confirmed before it replaces another primary.
const Situation fairClamshell{ThermalLevel::fair, ThermalTrend::stable, withDisplays(true, 1, 0, 1)};
const Situation fairCooling{ThermalLevel::fair, ThermalTrend::cooling, SystemContextSnapshot::empty};
const Situation seriousSustained{ThermalLevel::serious, ThermalTrend::stable,
                                 withSustained(true, ThermalLevel::serious)};
// Needs no sustained flag, because a critical level gives a pressure candidate at priority 0 by
// itself.
const Situation critical{ThermalLevel::critical, ThermalTrend::stable, SystemContextSnapshot::empty};

// One cycle of a sequence and the snapshot's kinds and pending state after it.
struct Cycle {
    Situation situation;
    Kind primary;
    // Can contain the kind that is still waiting to become the primary, since waiting does not
    // hide an insight.
    std::vector<Kind> secondary;
    // Empty, with a count of 0, when the top kind is already the primary or has just become it.
    // Otherwise it is the kind on top in this cycle.
    std::optional<Kind> pendingKind;
    int pendingCount;
};

// Runs the cycles on one engine, since the primary, the pending kind and its count carry over from
// one to the next. The order of the rows is therefore part of the test, and a row cannot be moved
// or removed without working out the later ones again.
void runCycles(const std::vector<Cycle>& cycles, const RecommendationEngineConfiguration& configuration) {
    RecommendationEngine engine;
    double now = 0;
    for (const auto& cycle : cycles) {
        // The time goes up by one per cycle, so the trace gives the index of the row that failed.
        SCOPED_TRACE(now);
        const auto& situation = cycle.situation;
        const auto snapshot =
            engine.evaluate(score(situation.level, situation.trend), situation.context, ProcessOffenderSnapshot::empty,
                            configuration, dateFromSecondsSince1970(now));
        // Ends this helper at the first missing primary, before the pointer-like access below it;
        // the remaining cycles are then not run.
        ASSERT_TRUE(snapshot.primaryInsight);
        EXPECT_EQ(snapshot.primaryInsight->kind, cycle.primary);
        EXPECT_EQ(kinds(snapshot.secondaryInsights), cycle.secondary);
        EXPECT_EQ(engine.pendingPrimaryKind(), cycle.pendingKind);
        EXPECT_EQ(engine.pendingPrimaryCount(), cycle.pendingCount);
        // The stored snapshot has to be the one just returned, because the next cycle takes the
        // primary it may keep from there.
        EXPECT_EQ(engine.lastSnapshot(), snapshot);
        now += 1;
    }
}

TEST(RecommendationEngine, NewPrimaryKindConfirmedOverTwoCycles) {
    const Kind normal = Kind::normalForWorkload;
    const Kind clamshell = Kind::probableClamshellHeat;
    const Kind cooling = Kind::coolingRecovery;
    // The default needs two cycles in a row. The first clamshell cycle counts 1 and keeps the old
    // primary; the second reaches 2, switches and clears the pending state. Near the end cooling
    // counts 1, the normal kind takes over with its own 1, and cooling starts again at 1, so it
    // takes one more cooling cycle to switch.
    runCycles(
        {
            {fair, normal, {}, std::nullopt, 0},
            // The clamshell waits; it shows first among the secondaries.
            {fairClamshell, normal, {clamshell}, clamshell, 1},
            {fairClamshell, clamshell, {normal}, std::nullopt, 0},
            // One cooling cycle, then the primary's kind on top again: the count starts over.
            {fairCooling, clamshell, {cooling, normal}, cooling, 1},
            {fairClamshell, clamshell, {normal}, std::nullopt, 0},
            // A third kind in between also starts it over.
            {fairCooling, clamshell, {cooling, normal}, cooling, 1},
            {fair, clamshell, {normal}, normal, 1},
            {fairCooling, clamshell, {cooling, normal}, cooling, 1},
            {fairCooling, cooling, {normal}, std::nullopt, 0},
        },
        RecommendationEngineConfiguration::defaultValue);
}

TEST(RecommendationEngine, KeptPrimaryKeepsItsOldTexts) {
    RecommendationEngine engine;
    const auto first =
        engine.evaluate(score(ThermalLevel::fair), SystemContextSnapshot::empty, ready({offender("Photos", 40)}),
                        RecommendationEngineConfiguration::defaultValue, Date{});
    ASSERT_EQ(first.primaryInsight->kind, Kind::topCpuOffender);
    // Same kind next cycle: the texts follow the current cycle.
    const auto second =
        engine.evaluate(score(ThermalLevel::fair), SystemContextSnapshot::empty, ready({offender("Music", 30)}),
                        RecommendationEngineConfiguration::defaultValue, Date{});
    EXPECT_EQ(second.primaryInsight->message,
              "Music (30% CPU) is the main load. Quit or pause it if you need the Mac to cool faster.");
    EXPECT_EQ(second.primaryInsight->relatedOffenderID, "process:Music");
    // A new kind on top is held back one cycle: the old insight stays, unchanged.
    const auto third =
        engine.evaluate(score(ThermalLevel::fair), withDisplays(true, 1, 0, 1), ready({offender("Photos", 50)}),
                        RecommendationEngineConfiguration::defaultValue, Date{});
    // The whole old insight is carried over, not rebuilt: it still names Music at 30 percent
    // although Photos at 50 percent is now the top offender.
    EXPECT_EQ(third.primaryInsight, second.primaryInsight);
    // The clamshell (15) beats the offender (42) and waits for its second cycle, so it leads the
    // secondaries in the meantime.
    EXPECT_EQ(third.secondaryInsights.front().kind, Kind::probableClamshellHeat);
}

// With a count of 1 the first cycle on top is already enough. No kind is ever left pending, and
// each row shows the new primary directly.
TEST(RecommendationEngine, ConfirmationCountOneSwitchesAtOnce) {
    runCycles(
        {
            {fair, Kind::normalForWorkload, {}, std::nullopt, 0},
            {fairClamshell, Kind::probableClamshellHeat, {Kind::normalForWorkload}, std::nullopt, 0},
            {fairCooling, Kind::coolingRecovery, {Kind::normalForWorkload}, std::nullopt, 0},
        },
        RecommendationEngineConfiguration(1, 2, true, true));
}

// The count of 3 would hold back an ordinary change for two cycles, so a switch in one cycle can
// only come from urgency. Candidates at 5 and 0 are urgent; the clamshell at 15 is not, as its
// waiting after the sustained cycle shows. In the last row the primary already has the pressure
// kind, and the cycle clears the pending clamshell.
TEST(RecommendationEngine, UrgentCandidatesReplaceAtOnce) {
    const Kind normal = Kind::normalForWorkload;
    const Kind clamshell = Kind::probableClamshellHeat;
    const Kind pressure = Kind::sustainedSeriousPressure;
    runCycles(
        {
            {fairClamshell, clamshell, {normal}, std::nullopt, 0},
            // Cooling (20) starts a pending count, which the sustained candidate (5) clears as it replaces.
            {fairCooling, clamshell, {Kind::coolingRecovery, normal}, Kind::coolingRecovery, 1},
            {seriousSustained, pressure, {}, std::nullopt, 0},
            {fairClamshell, pressure, {clamshell, normal}, clamshell, 1},
            // Critical (0) too.
            {critical, pressure, {}, std::nullopt, 0},
        },
        RecommendationEngineConfiguration(3, 2, true, true));
}

TEST(RecommendationEngine, ResetStartsFromTheEmptySnapshot) {
    RecommendationEngine engine;
    engine.evaluate(score(ThermalLevel::fair), SystemContextSnapshot::empty, ProcessOffenderSnapshot::empty,
                    RecommendationEngineConfiguration::defaultValue, Date{});
    // Leaves the clamshell waiting behind normalForWorkload, so that reset has both a primary and
    // a pending count to clear.
    engine.evaluate(score(ThermalLevel::fair), withDisplays(true, 1, 0, 1), ProcessOffenderSnapshot::empty,
                    RecommendationEngineConfiguration::defaultValue, Date{});
    ASSERT_EQ(engine.pendingPrimaryCount(), 1);
    engine.reset();
    EXPECT_EQ(engine.lastSnapshot(), BraskoRecommendationSnapshot::empty);
    EXPECT_EQ(engine.pendingPrimaryKind(), std::nullopt);
    EXPECT_EQ(engine.pendingPrimaryCount(), 0);
    // The clamshell leads at once because there is no primary left to keep. Had reset cleared just
    // the pending count, normalForWorkload would have stayed for this cycle.
    const auto after =
        engine.evaluate(score(ThermalLevel::fair), withDisplays(true, 1, 0, 1), ProcessOffenderSnapshot::empty,
                        RecommendationEngineConfiguration::defaultValue, Date{});
    EXPECT_EQ(after.primaryInsight->kind, Kind::probableClamshellHeat);
}

TEST(RecommendationEngine, SecondarySelection) {
    // Fair, clamshell (15), charging (50), system consumer (55), level (85).
    SystemContextSnapshot context = withDisplays(true, 1, 0, 1);
    context.power =
        PowerContextSnapshot(true, PowerSourceKind::acPower, 40, true, false, false, std::nullopt, std::nullopt);
    const auto offenders = ready({offender("kernel_task", 30, ProcessOffenderCategory::system)});
    struct Case {
        // The value as passed in, before the configuration clamps it: -1 acts as 0 and 5 acts as
        // 2.
        int maximum;
        std::vector<Kind> expected;
    };
    const Case cases[] = {
        {0, {}},
        {-1, {}},
        {1, {Kind::chargingAddsHeat}},
        {2, {Kind::chargingAddsHeat, Kind::backgroundIndexingLikely}},
        {5, {Kind::chargingAddsHeat, Kind::backgroundIndexingLikely}},
    };
    for (const auto& testCase : cases) {
        // The primary takes the clamshell at 15, which leaves 50, 55 and 85 for the secondaries. A
        // limit of 1 keeps charging, a limit of 2 adds the system process, and the level insight
        // at 85 does not get a place even when 5 is asked for.
        const auto snapshot = evaluateOnce(score(ThermalLevel::fair), context, offenders,
                                           RecommendationEngineConfiguration(2, testCase.maximum, true, true));
        EXPECT_EQ(snapshot.primaryInsight->kind, Kind::probableClamshellHeat);
        EXPECT_EQ(kinds(snapshot.secondaryInsights), testCase.expected) << testCase.maximum;
    }
}

TEST(RecommendationEngine, SecondariesMayShareAKindInAppendOrder) {
    // With the primary kept, the indexing flag (45) and an indexing consumer (45, fair) both show, flag first.
    RecommendationEngine engine;
    // Sets normalForWorkload as the primary first. On a fresh engine the indexing insight would
    // become the primary itself, and its kind would then be left out of the secondaries.
    engine.evaluate(score(ThermalLevel::normal), SystemContextSnapshot::empty, ProcessOffenderSnapshot::empty,
                    RecommendationEngineConfiguration::defaultValue, Date{});
    // Both indexing candidates have priority 45, so the sort has to keep the order in which they
    // were added. The new kind on top is in its first cycle and must wait, and the fair level's
    // own candidate is skipped because it has the kept primary's kind.
    const auto snapshot =
        engine.evaluate(score(ThermalLevel::fair), SystemContextSnapshot::empty,
                        ready({offender("mds_stores", 30, ProcessOffenderCategory::indexingOrSetup)}, true),
                        RecommendationEngineConfiguration::defaultValue, Date{});
    EXPECT_EQ(snapshot.primaryInsight->kind, Kind::normalForWorkload);
    ASSERT_EQ(snapshot.secondaryInsights.size(), 2u);
    // The medium confidence and the absent offender show that this one comes from the flag.
    EXPECT_EQ(snapshot.secondaryInsights[0],
              (BraskoInsight{Kind::backgroundIndexingLikely, BraskoInsightConfidence::medium, "Background indexing",
                             "Spotlight or setup work is active. It usually settles on its own.", std::nullopt}));
    // Same title and message as the one before, but high confidence and a process identifier, so
    // this is the listed process. Secondaries are filtered against the primary's kind, not against
    // each other.
    EXPECT_EQ(snapshot.secondaryInsights[1],
              (BraskoInsight{Kind::backgroundIndexingLikely, BraskoInsightConfidence::high, "Background indexing",
                             "Spotlight or setup work is active. It usually settles on its own.",
                             std::string("process:mds_stores")}));
}

} // namespace
} // namespace torrivane
