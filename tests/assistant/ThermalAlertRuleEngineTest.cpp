/*
 * Checks the rules that turn a stream of thermal readings into sustained, critical and recovery
 * alerts, and the wording of those alerts. Most tests feed an engine a timed list of cycles
 * through one shared runner, which builds a reading per cycle and compares the alert kind and the
 * remembered state after each call. The engine carries its edge flags, longest episode and
 * delivery times from cycle to cycle, so the order of cycles matters and each scenario starts with
 * a fresh engine. Times are plain seconds since 1970 chosen around the cooldown limits. The last
 * tests bypass that runner to compare titles, bodies and the choice of insight.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/ThermalAlertRuleEngine.h"

namespace torrivane {
namespace {

using Kind = BraskoInsightKind;
using AlertKind = ThermalAlertKind;

// Every comparison with NaN is false, so a clamp that compares in the wrong order would let it
// through. The clamping test uses it to check that such a duration falls back to the minimum.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Fallback body of a sustained alert, expected when the insights hold nothing that has a text of
// its own.
const char* const seriousGeneric = "Torrivane sees sustained serious thermal pressure. Reducing the current workload "
                                   "for a minute may help your Mac cool.";
const char* const criticalGeneric =
    "Your Mac is under critical thermal pressure. Give it a short cooldown or reduce the current workload.";

// The durations are the event cooldown (900 s), the global cooldown (300 s) and the shortest
// episode that earns a recovery alert (120 s). The times in the tests below are picked around
// these three numbers.
const ThermalAlertConfiguration allKinds(true, ThermalLevel::serious, 900, 300, 120);
// Same durations as above, so a different outcome can come only from the level setting.
const ThermalAlertConfiguration criticalOnly(true, ThermalLevel::critical, 900, 300, 120);

// Two insights of the same kind built here are identical; a test that has to tell them apart must
// change a field afterwards.
BraskoInsight insight(Kind kind) {
    return BraskoInsight{kind, BraskoInsightConfidence::medium, "Title", "Message", std::nullopt};
}

// Builds one consistent reading: the level goes into both the score and the sustained-pressure
// snapshot, and the same moment is used for the measurement, the score and the evaluation. The
// score value stays at 60 whatever the level is, so the expected alerts follow from the level and
// not from the number.
ThermalAlertInput input(double now, ThermalLevel level, bool isSustained, double activeDuration = 0,
                        BraskoRecommendationSnapshot insights = BraskoRecommendationSnapshot::empty,
                        std::optional<std::string> topOffenderLabel = std::nullopt) {
    SystemContextSnapshot context = SystemContextSnapshot::empty;
    context.sustainedPressure =
        SustainedThermalPressureSnapshot(isSustained, activeDuration, level, ThermalLevel::serious);
    context.measuredAt = dateFromSecondsSince1970(now);
    const ThermalScore score(60, level, 0.5, false, 1, std::nullopt, ThermalDataSource::official,
                             SystemThermalState::nominal, ThermalPressureLevel::nominal, ThermalTrend::stable,
                             dateFromSecondsSince1970(now));
    return ThermalAlertInput{score, context, std::move(insights), std::move(topOffenderLabel),
                             dateFromSecondsSince1970(now)};
}

// One cycle: the level, whether pressure is sustained and for how long, and the alert expected.
struct Cycle {
    // Seconds since 1970. Cooldowns are measured between these values, so they must rise within a
    // list.
    double now;
    ThermalLevel level;
    bool isSustained;
    double activeDuration;
    // Empty means that the cycle must stay silent, which is checked just as strictly as a
    // delivered alert.
    std::optional<AlertKind> expected;
};

// Takes the engine by reference so that its state outlives the call: a test can run a second list,
// with another configuration, on top of what the first one left behind.
void run(ThermalAlertRuleEngine& engine, const std::vector<Cycle>& cycles,
         const ThermalAlertConfiguration& configuration) {
    for (const auto& cycle : cycles) {
        const auto alert =
            engine.evaluate(input(cycle.now, cycle.level, cycle.isSustained, cycle.activeDuration), configuration);
        // Only the kind is compared here; titles and bodies have their own tests. The streamed
        // time tells which cycle of the list failed.
        EXPECT_EQ(alert ? std::optional<AlertKind>(alert->kind) : std::nullopt, cycle.expected) << "at " << cycle.now;
        if (alert) {
            EXPECT_EQ(alert->issuedAt, dateFromSecondsSince1970(cycle.now));
        }
        // Both flags must mirror the cycle just evaluated even when no alert came out. A cooldown
        // or a disabled setting therefore still uses up an edge, and the condition has to end and
        // start again before it can alert.
        EXPECT_EQ(engine.wasSustainedPressure(), cycle.isSustained);
        EXPECT_EQ(engine.wasCritical(), cycle.level == ThermalLevel::critical);
    }
}

TEST(ThermalAlertConfiguration, ClampsDurations) {
    struct Case {
        double eventCooldown, globalCooldown, recovery;
        double storedEvent, storedGlobal, storedRecovery;
    };
    // The event cooldown and the recovery duration are at least 1, the global cooldown at least 0.
    // So 0.5, -1, 0 is stored as 1, 0, 1, NaN takes the same minimums, and the last row shows that
    // values exactly at the limits stay as they are.
    const Case cases[] = {
        {900, 300, 120, 900, 300, 120},
        {0.5, -1, 0, 1, 0, 1},
        {nan, nan, nan, 1, 0, 1},
        {1, 0, 1, 1, 0, 1},
    };
    for (const auto& testCase : cases) {
        const ThermalAlertConfiguration configuration(true, ThermalLevel::serious, testCase.eventCooldown,
                                                      testCase.globalCooldown, testCase.recovery);
        EXPECT_EQ(configuration.eventCooldown(), testCase.storedEvent);
        EXPECT_EQ(configuration.globalCooldown(), testCase.storedGlobal);
        EXPECT_EQ(configuration.minimumRecoveryPressureDuration(), testCase.storedRecovery);
    }
}

TEST(ThermalAlertRuleEngine, Edges) {
    using L = ThermalLevel;
    struct Sequence {
        const char* name;
        std::vector<Cycle> cycles;
    };
    // Alerts fire on changes, not on states. In the second sequence sustained pressure starts at
    // 120 and alerts, stays silent at 121, and the drop to fair at 500 gives a recovery because
    // 380 s have passed and the episode lasted 121 s. In the third the sustained flag is already
    // lost at 400 while the level is still serious, so the drop at 401 is no longer the end of
    // sustained pressure and gives nothing, although time and duration would allow it.
    const Sequence sequences[] = {
        {"critical and sustained at once: one critical alert, no sustained one after it",
         {{0, L::critical, true, 130, AlertKind::critical},
          {1, L::critical, true, 131, std::nullopt},
          {400, L::serious, true, 530, std::nullopt},
          {401, L::critical, true, 531, std::nullopt}}}, // held back by the 900-s critical cooldown
        {"sustained at serious, then eased to fair",
         {{0, L::serious, false, 0, std::nullopt},
          {120, L::serious, true, 120, AlertKind::sustainedThrottling},
          {121, L::serious, true, 121, std::nullopt},
          {500, L::fair, false, 0, AlertKind::recovery},
          {501, L::normal, false, 0, std::nullopt}}},
        {"sustained lost at serious: no recovery when it later drops",
         {{0, L::serious, true, 150, AlertKind::sustainedThrottling},
          {400, L::serious, false, 0, std::nullopt},
          {401, L::fair, false, 0, std::nullopt}}},
        {"recovery straight to normal",
         {{0, L::critical, true, 200, AlertKind::critical}, {301, L::normal, false, 0, AlertKind::recovery}}},
        {"critical edge again after a drop, outside the cooldown",
         {{0, L::critical, false, 0, AlertKind::critical},
          {10, L::fair, false, 0, std::nullopt},
          {910, L::critical, false, 0, AlertKind::critical}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // A new engine per sequence, since delivery times left by the previous one would hold back
        // alerts that start again at second 0.
        ThermalAlertRuleEngine engine;
        run(engine, sequence.cycles, allKinds);
    }
}

TEST(ThermalAlertRuleEngine, CriticalOnlySetting) {
    using L = ThermalLevel;
    ThermalAlertRuleEngine engine;
    run(engine,
        {
            {0, L::serious, true, 120, std::nullopt}, // no sustained alerts at all
            {400, L::fair, false, 0, std::nullopt},   // no critical alert before: no recovery
            {800, L::critical, true, 130, AlertKind::critical},
            {1200, L::fair, false, 0, AlertKind::recovery},
            {1600, L::serious, true, 150, std::nullopt},
            {2000, L::fair, false, 0, std::nullopt}, // the critical alert was used up by the last recovery
        },
        criticalOnly);
    // The critical alert at 800 sets this flag and the recovery at 1200 clears it. The sustained
    // pressure at 1600 delivers nothing, so the flag must still be clear at the end.
    EXPECT_FALSE(engine.deliveredCriticalSinceLastRecovery());
}

TEST(ThermalAlertRuleEngine, EventCooldownJustInsideAndOutside) {
    using L = ThermalLevel;
    struct Case {
        double second;
        std::optional<AlertKind> expected;
    };
    // The limit is inclusive: 899 s after the first alert is too early, 900 s is enough. Both are
    // far beyond the 300-s global cooldown, so only the event cooldown decides.
    for (const Case testCase : {Case{899, std::nullopt}, Case{900, AlertKind::sustainedThrottling}}) {
        ThermalAlertRuleEngine engine;
        // The cycle at 10 ends the sustained state, so the last one is a new edge. It stays at
        // serious because a drop below that level would bring the recovery rule into play.
        run(engine,
            {
                {0, L::serious, true, 120, AlertKind::sustainedThrottling},
                {10, L::serious, false, 0, std::nullopt},
                {testCase.second, L::serious, true, 120, testCase.expected},
            },
            allKinds);
    }
}

TEST(ThermalAlertRuleEngine, GlobalCooldownJustInsideAndOutside) {
    using L = ThermalLevel;
    struct Case {
        double second;
        std::optional<AlertKind> expected;
    };
    // Here too the limit is inclusive: 299.9 s is held back and 300 s passes. The 130-s episode
    // exceeds the 120-s minimum, so the duration cannot be what stops the recovery.
    for (const Case testCase : {Case{200, std::nullopt}, Case{299.9, std::nullopt}, Case{300, AlertKind::recovery}}) {
        ThermalAlertRuleEngine engine;
        run(engine,
            {
                {0, L::critical, true, 130, AlertKind::critical},
                {testCase.second, L::fair, false, 0, testCase.expected},
            },
            allKinds);
    }
    // Critical alerts ignore the global cooldown, not their own.
    ThermalAlertRuleEngine engine;
    // The critical alert at 10 passes only 10 s after the sustained one. Its own cooldown then
    // runs to 910: the edge at 909.9 comes after 899.9 s and is dropped. Because that dropped edge
    // is still remembered, the fair cycle at 910 is needed before the critical one at 911 can
    // count as new.
    run(engine,
        {
            {0, L::serious, true, 130, AlertKind::sustainedThrottling},
            {10, L::critical, true, 140, AlertKind::critical},
            {20, L::fair, false, 0, std::nullopt}, // recovery inside the global cooldown
            {30, L::critical, false, 0, std::nullopt},
            {40, L::fair, false, 0, std::nullopt},
            {909.9, L::critical, false, 0, std::nullopt},
            {910, L::fair, false, 0, std::nullopt},
            {911, L::critical, false, 0, AlertKind::critical},
        },
        allKinds);
}

TEST(ThermalAlertRuleEngine, CriticalPassesShortlyAfterOtherKinds) {
    using L = ThermalLevel;
    ThermalAlertRuleEngine engine;
    run(engine,
        {
            {0, L::serious, true, 200, AlertKind::sustainedThrottling},
            {400, L::fair, false, 0, AlertKind::recovery},
            {410, L::critical, false, 0, AlertKind::critical},
        },
        allKinds);
    // The overall time follows the latest alert of whatever kind, while the map keeps a separate
    // time for each kind; the global and the event cooldown need both.
    EXPECT_EQ(engine.lastDeliveredAt(), dateFromSecondsSince1970(410));
    EXPECT_EQ(engine.lastDeliveredAtByKind().at(AlertKind::sustainedThrottling), dateFromSecondsSince1970(0));
    EXPECT_EQ(engine.lastDeliveredAtByKind().at(AlertKind::recovery), dateFromSecondsSince1970(400));
}

TEST(ThermalAlertRuleEngine, DisabledAdvancesEdgesButDeliversNothing) {
    using L = ThermalLevel;
    const ThermalAlertConfiguration disabled(false, ThermalLevel::serious, 900, 300, 120);
    ThermalAlertRuleEngine engine;
    run(engine,
        {
            {0, L::critical, true, 130, std::nullopt},
            {400, L::fair, false, 0, std::nullopt},
        },
        disabled);
    EXPECT_EQ(engine.lastDeliveredAt(), std::nullopt);
    EXPECT_TRUE(engine.lastDeliveredAtByKind().empty());
    // The longest episode is recorded although alerts are off, and the cycle at 400 with a
    // duration of 0 does not overwrite it.
    EXPECT_EQ(engine.mostRecentSustainedDuration(), 130);
    // Turned on again: the next edge alerts; the disabled cycles set no cooldown.
    run(engine, {{500, L::critical, false, 0, AlertKind::critical}, {501, L::critical, false, 0, std::nullopt}},
        allKinds);
}

TEST(ThermalAlertRuleEngine, RecoveryNeedsAnEpisodeOfTheMinimumDuration) {
    using L = ThermalLevel;
    // With an event cooldown of 1 s and no global cooldown, cycles 10 s apart are never held back
    // by time. Only the 300-s minimum episode decides about the recoveries.
    const ThermalAlertConfiguration longRecovery(true, ThermalLevel::serious, 1, 0, 300);
    ThermalAlertRuleEngine engine;
    // The first episode reaches 150 s, below 300, so its end at 10 is silent. The second grows
    // from 200 to 400 s and earns the recovery at 40.
    run(engine,
        {
            {0, L::serious, true, 150, AlertKind::sustainedThrottling},
            {10, L::fair, false, 0, std::nullopt},
            {20, L::serious, true, 200, AlertKind::sustainedThrottling},
            {30, L::serious, true, 400, std::nullopt},
            {40, L::fair, false, 0, AlertKind::recovery},
            {50, L::serious, true, 150, AlertKind::sustainedThrottling},
            {60, L::fair, false, 0, AlertKind::recovery}, // the 400-s episode still counts
        },
        longRecovery);
    // The value is a maximum, not the length of the last episode: neither the delivered recoveries
    // nor the later 150-s episode lowers it.
    EXPECT_EQ(engine.mostRecentSustainedDuration(), 400);
}

TEST(ThermalAlertRuleEngine, ResetForgetsEverything) {
    using L = ThermalLevel;
    ThermalAlertRuleEngine engine;
    run(engine, {{0, L::critical, true, 200, AlertKind::critical}}, allKinds);
    engine.reset();
    EXPECT_FALSE(engine.wasSustainedPressure());
    EXPECT_FALSE(engine.wasCritical());
    EXPECT_EQ(engine.mostRecentSustainedDuration(), 0);
    EXPECT_EQ(engine.lastDeliveredAt(), std::nullopt);
    EXPECT_TRUE(engine.lastDeliveredAtByKind().empty());
    // Without a full reset the critical cycle at 2 would fall inside the 900-s cooldown started at
    // 0 and stay silent.
    EXPECT_FALSE(engine.deliveredCriticalSinceLastRecovery());
    // No recovery can follow pressure sustained before the stop; the first critical cycle alerts again.
    run(engine, {{1, L::fair, false, 0, std::nullopt}, {2, L::critical, false, 0, AlertKind::critical}}, allKinds);
}

TEST(ThermalAlertRuleEngine, TitlesAndBodiesOfEachKind) {
    using L = ThermalLevel;
    ThermalAlertRuleEngine engine;
    const auto sustained = engine.evaluate(input(0, L::serious, true, 130), allKinds);
    // Leaves the test when there is no alert, since the next line dereferences the optional. The
    // parentheses around the expected alert there keep the preprocessor from splitting the braced
    // list at its commas.
    ASSERT_TRUE(sustained);
    EXPECT_EQ(*sustained, (ThermalAlert{AlertKind::sustainedThrottling, "Sustained Thermal Pressure", seriousGeneric,
                                        dateFromSecondsSince1970(0)}));
    const auto critical = engine.evaluate(input(10, L::critical, true, 140), allKinds);
    ASSERT_TRUE(critical);
    EXPECT_EQ(*critical, (ThermalAlert{AlertKind::critical, "Critical Thermal Pressure", criticalGeneric,
                                       dateFromSecondsSince1970(10)}));

    // The cooling insight sits in the secondary list, behind a normal primary one, and must still
    // select the recovery text that mentions the trend.
    const BraskoRecommendationSnapshot cooling{
        insight(Kind::normalForWorkload), {insight(Kind::coolingRecovery)}, Date{}};
    const auto eased = engine.evaluate(input(400, L::fair, false, 0, cooling), allKinds);
    ASSERT_TRUE(eased);
    EXPECT_EQ(*eased, (ThermalAlert{AlertKind::recovery, "Thermal Pressure Eased",
                                    "Thermal pressure eased and the trend is cooling. Performance should feel "
                                    "steadier again.",
                                    dateFromSecondsSince1970(400)}));
    // Calls the text builder directly, without engine state or cooldowns. With no cooling insight
    // the recovery body falls back to the general sentence.
    EXPECT_EQ(ThermalAlertRuleEngine::makeAlert(AlertKind::recovery, input(1, L::normal, false)).body,
              "Your Mac is back below serious thermal pressure. Performance should feel steadier again.");
}

TEST(ThermalAlertRuleEngine, BodyChosenFromTheInsights) {
    struct Case {
        const char* name;
        // Primary and secondary insights compete together for the body, so a secondary one can win
        // over the primary.
        std::optional<Kind> primary;
        std::vector<Kind> secondary;
        std::optional<std::string> label;
        // Expected bodies for a sustained and a critical alert built from the same insights. They
        // differ for the generic, clamshell, display and charging texts; the workload and indexing
        // texts are the same for both.
        const char* serious;
        const char* critical;
    };
    // The more specific cause wins, wherever it stands: clamshell heat beats general pressure, and
    // indexing beats charging. Between different kinds of the same rank a fixed order of kinds
    // decides, not the position: a secondary game workload beats a primary local AI one. A label
    // replaces the general subject of a workload text, as in "Xcode is driving", and is ignored by
    // the generic texts, as the "Photos" label in the second case shows.
    const Case cases[] = {
        {"no insight", std::nullopt, {}, std::nullopt, seriousGeneric, criticalGeneric},
        {"normal and cooling only",
         Kind::normalForWorkload,
         {Kind::coolingRecovery},
         "Photos",
         seriousGeneric,
         criticalGeneric},
        {"pressure alone", Kind::sustainedSeriousPressure, {}, std::nullopt, seriousGeneric, criticalGeneric},
        {"secondary clamshell over primary pressure",
         Kind::sustainedSeriousPressure,
         {Kind::probableClamshellHeat},
         std::nullopt,
         "Clamshell mode is active during serious thermal pressure. Open the lid during long heavy work.",
         "Thermal pressure is critical while clamshell mode is active. Open the lid and pause heavy work if you can."},
        {"external display",
         Kind::sustainedSeriousPressure,
         {Kind::externalDisplayThermalLoad, Kind::chargingAddsHeat},
         std::nullopt,
         "External display load is active during serious thermal pressure. Lower refresh rate or unplug it during "
         "long work.",
         "Thermal pressure is critical while an external display is active. Pause heavy work or lower display load."},
        {"charging",
         Kind::sustainedSeriousPressure,
         {Kind::chargingAddsHeat},
         std::nullopt,
         "Charging is adding heat during serious thermal pressure. Unplug briefly if you need steadier performance.",
         "Thermal pressure is critical while charging. Unplug briefly and pause heavy work if you can."},
        {"indexing over charging",
         Kind::chargingAddsHeat,
         {Kind::backgroundIndexingLikely},
         std::nullopt,
         "Background indexing or setup work is likely active. Let it finish if you can; it usually settles on its "
         "own.",
         "Background indexing or setup work is likely active. Let it finish if you can; it usually settles on its "
         "own."},
        {"developer over game at the same rank",
         Kind::gamingFpsCapRecommended,
         {Kind::developerBuildWorkload},
         std::string("Xcode"),
         "Xcode is driving the build workload. Let it finish or switch to Low Power Mode.",
         "Xcode is driving the build workload. Let it finish or switch to Low Power Mode."},
        {"game over local AI at the same rank",
         Kind::localAIWorkload,
         {Kind::gamingFpsCapRecommended},
         std::nullopt,
         "A game workload is adding heat. Cap FPS or lower resolution for steadier thermals.",
         "A game workload is adding heat. Cap FPS or lower resolution for steadier thermals."},
        {"local AI with a label",
         Kind::localAIWorkload,
         {Kind::topCpuOffender},
         std::string("ollama"),
         "ollama is running local AI workload. Pause the model if you need faster cooling.",
         "ollama is running local AI workload. Pause the model if you need faster cooling."},
        {"local AI without a label",
         Kind::localAIWorkload,
         {},
         std::nullopt,
         "A local AI workload is adding heat. Pause it briefly if you need faster cooling.",
         "A local AI workload is adding heat. Pause it briefly if you need faster cooling."},
        {"browser over top CPU at the same rank",
         Kind::topCpuOffender,
         {Kind::browserTabLikely},
         std::string("Safari"),
         "Safari is the main browser load. Close the busy tab or pause the web app if you can.",
         "Safari is the main browser load. Close the busy tab or pause the web app if you can."},
        {"browser without a label",
         Kind::browserTabLikely,
         {},
         std::nullopt,
         "A browser workload is adding heat. Close the busy tab or pause the web app if you can.",
         "A browser workload is adding heat. Close the busy tab or pause the web app if you can."},
        {"top CPU with a label",
         Kind::normalForWorkload,
         {Kind::topCpuOffender},
         std::string("Photos"),
         "Photos is the main CPU load right now. Pausing it briefly may help your Mac cool.",
         "Photos is the main CPU load right now. Pausing it briefly may help your Mac cool."},
        {"top CPU without a label",
         Kind::topCpuOffender,
         {},
         std::nullopt,
         "A CPU-heavy app is active right now. Pausing it briefly may help your Mac cool.",
         "A CPU-heavy app is active right now. Pausing it briefly may help your Mac cool."},
        {"developer without a label",
         Kind::developerBuildWorkload,
         {},
         std::nullopt,
         "A developer workload is adding heat. Let the build finish or switch to Low Power Mode.",
         "A developer workload is adding heat. Let the build finish or switch to Low Power Mode."},
        {"game with a label",
         Kind::gamingFpsCapRecommended,
         {},
         std::string("Steam"),
         "Steam is the main graphics load. Cap FPS or lower resolution for steadier thermals.",
         "Steam is the main graphics load. Cap FPS or lower resolution for steadier thermals."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BraskoRecommendationSnapshot snapshot{std::nullopt, {}, Date{}};
        if (testCase.primary) {
            snapshot.primaryInsight = insight(*testCase.primary);
        }
        for (const auto kind : testCase.secondary) {
            snapshot.secondaryInsights.push_back(insight(kind));
        }
        const auto serious = input(0, ThermalLevel::serious, true, 130, snapshot, testCase.label);
        EXPECT_EQ(ThermalAlertRuleEngine::makeAlert(AlertKind::sustainedThrottling, serious).body, testCase.serious);
        // The input is still at serious level: the requested alert kind selects the critical
        // wording, not the level in the reading.
        EXPECT_EQ(ThermalAlertRuleEngine::makeAlert(AlertKind::critical, serious).body, testCase.critical);
        // The same body through a whole evaluation.
        ThermalAlertRuleEngine engine;
        // A first critical cycle on a fresh engine is always an edge with no cooldown behind it,
        // so an alert must come. Sharing the engine between cases would silence the second one.
        const auto alert =
            engine.evaluate(input(0, ThermalLevel::critical, false, 0, snapshot, testCase.label), allKinds);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->body, testCase.critical);
    }
}

// Both candidates have the same kind and differ only in the offender ID, so the kind cannot break
// the tie and the earlier entry must be kept. The normal primary insight loses to them although it
// comes first.
TEST(ThermalAlertRuleEngine, PreferredInsightKeepsTheEarlierOfTheSameKind) {
    BraskoInsight first = insight(Kind::topCpuOffender);
    first.relatedOffenderID = "process:first";
    BraskoInsight second = insight(Kind::topCpuOffender);
    second.relatedOffenderID = "process:second";
    const BraskoRecommendationSnapshot snapshot{insight(Kind::normalForWorkload), {first, second}, Date{}};
    EXPECT_EQ(ThermalAlertRuleEngine::preferredInsight(input(0, ThermalLevel::serious, true, 130, snapshot)), first);
    // The lookup covers both places: the first kind is found among the secondary insights, the
    // next one as the primary, and a kind in neither gives false.
    EXPECT_TRUE(ThermalAlertRuleEngine::snapshotContains(Kind::topCpuOffender,
                                                         input(0, ThermalLevel::serious, true, 130, snapshot)));
    EXPECT_TRUE(ThermalAlertRuleEngine::snapshotContains(Kind::normalForWorkload,
                                                         input(0, ThermalLevel::serious, true, 130, snapshot)));
    EXPECT_FALSE(ThermalAlertRuleEngine::snapshotContains(Kind::coolingRecovery,
                                                          input(0, ThermalLevel::serious, true, 130, snapshot)));
}

} // namespace
} // namespace torrivane
