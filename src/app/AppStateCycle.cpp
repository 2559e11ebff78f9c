// The stages of a cycle after the context stage: CPU consumers when due,
// recommendations, history, alerts; and the history's load and reset.
#include <cstdint>
#include <limits>

#include <sched.h>
#include <unistd.h>

#include <QCoroFuture>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "platform/ProcessMemory.h"

namespace torrivane {
namespace {

// The processors this process may run on, from the scheduler rather than
// /sys, so the main thread reads no file.
int activeProcessorCount() {
    // Affinity can be narrower than the machine: a process bound to 4 of 16 processors gets 4. If
    // the call fails, or the set is empty, the result is 1, so the count handed to the engine is
    // never zero.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return std::max(CPU_COUNT(&set), 1);
}

} // namespace

// While the engine is still collecting, the short interval applies whatever the level, so CPU
// shares appear soon. Otherwise the raw value of the level is the index into the table, which
// therefore needs one entry for each level, in the order of their raw values.
double AppState::processOffenderSampleInterval(ProcessOffenderSnapshotState state, ThermalLevel level) {
    if (state == ProcessOffenderSnapshotState::collecting) {
        return collectingSampleInterval;
    }
    return processOffenderSampleIntervals[static_cast<std::size_t>(toRawValue(level))];
}

// Built anew for each sample, so a change of processor affinity is picked up by the next one.
ProcessOffenderConfiguration
AppState::makeProcessOffenderConfiguration(std::optional<std::string> pinnedOffenderID) const {
    // This program has no application bundle; its own process is left out by its id.
    return ProcessOffenderConfiguration(activeProcessorCount(), static_cast<std::int32_t>(::getpid()), std::nullopt,
                                        0.0, 1, std::numeric_limits<int>::max(), 12, 48, 1.0,
                                        std::move(pinnedOffenderID));
}

// The sampling stage of a cycle. Unlike a refresh on request, it respects the due date and passes
// on the level of this cycle's score, so the next interval does not depend on the level in the
// published snapshot.
QCoro::Task<> AppState::refreshProcessOffendersIfDue(Generation generation, ThermalScore score, Date now) {
    if (!settings_.showProcessOffenders) {
        publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
        co_return;
    }
    if (now < nextProcessOffenderSampleDate_) {
        co_return;
    }
    co_await sampleProcessOffenders(generation, std::nullopt, now, score.level());
}

// Shared by the cycle and the refresh on request. It returns true only if the snapshot was
// published; false tells the caller that the result was dropped and that the list and due date are
// unchanged.
QCoro::Task<bool> AppState::sampleProcessOffenders(Generation generation, std::optional<std::string> pinnedOffenderID,
                                                   Date now, std::optional<ThermalLevel> level) {
    QPointer<AppState> self(this);
    // Catches a reset that the other checks would miss, such as the list being turned off and on
    // again during the sample: the setting then reads true, but the count differs.
    const std::uint64_t resetCount = processOffenderResetCount_;
    const ProcessOffenderConfiguration configuration = makeProcessOffenderConfiguration(std::move(pinnedOffenderID));
    QFuture<ProcessOffenderSnapshot> snapshotResult = offenderExecutor_.run(
        [engine = processOffenderEngine_, configuration, now] { return engine->sample(configuration, now); });
    ProcessOffenderSnapshot snapshot = co_await snapshotResult;
    // A stop or consumers turned off meanwhile: their empty list stays.
    if (!self || !isCurrent(generation) || !settings_.showProcessOffenders ||
        resetCount != processOffenderResetCount_) {
        co_return false;
    }
    // Read before the snapshot is moved away, since the interval below still needs it.
    const ProcessOffenderSnapshotState state = snapshot.state;
    publishProcessOffenderSnapshot(std::move(snapshot));
    // Counted from the start of the sample, not from its return. A sample begun at 100 seconds
    // with an interval of 5 is due again at 105, even if it took 2 seconds.
    nextProcessOffenderSampleDate_ =
        addingSeconds(now, processOffenderSampleInterval(state, level.value_or(thermalSnapshot_.level)));
    co_return true;
}

// Reads the consumer snapshot published last, so a sample has to be published before this runs if
// the recommendations are to reflect it.
void AppState::updateRecommendations(const ThermalScore& score, const SystemContextSnapshot& context, Date now) {
    const RecommendationEngineConfiguration configuration(2, 2, settings_.showProcessOffenders,
                                                          settings_.showContextInsights);
    publishRecommendationSnapshot(
        recommendationEngine_.evaluate(score, context, processOffenderSnapshot_, configuration, now));
}

// Rebuilds the recommendations from the last score and context, without waiting for a new cycle.
// Until both exist there is nothing to judge, and an empty snapshot is published.
void AppState::refreshRecommendations(Date now) {
    if (latestThermalScore_ && latestSystemContextSnapshot_) {
        updateRecommendations(*latestThermalScore_, *latestSystemContextSnapshot_, now);
    } else {
        publishRecommendationSnapshot(BraskoRecommendationSnapshot::empty);
    }
}

// Names the first consumer only from a ready, non-empty snapshot; while shares are still being
// collected there is no label. topOffenderBundleIdentifier uses the same conditions, so a history
// sample's label and identifier come from the same entry.
std::optional<std::string> AppState::topOffenderLabel() const {
    if (!settings_.showProcessOffenders || processOffenderSnapshot_.state != ProcessOffenderSnapshotState::ready ||
        processOffenderSnapshot_.offenders.empty()) {
        return std::nullopt;
    }
    return processOffenderSnapshot_.offenders.front().displayName();
}

std::optional<std::string> AppState::topOffenderBundleIdentifier() const {
    if (!settings_.showProcessOffenders || processOffenderSnapshot_.state != ProcessOffenderSnapshotState::ready ||
        processOffenderSnapshot_.offenders.empty()) {
        return std::nullopt;
    }
    return processOffenderSnapshot_.offenders.front().bundleIdentifier();
}

QCoro::Task<> AppState::recordThermalHistoryIfNeeded(Generation generation, ThermalScore score,
                                                     SystemContextSnapshot context, Date now) {
    QPointer<AppState> self(this);
    if (!settings_.historyEnabled) {
        co_return;
    }
    // Every reset and every published record raises this version. Comparing it after each wait
    // shows whether the history changed in the meantime, even if the setting reads the same again.
    const std::uint64_t version = historyVersion_;
    // Sampled every cycle, so a recorded share covers the time since the previous one.
    QFuture<std::optional<double>> cpuPercentResult =
        cpuExecutor_.run([monitor = globalCPUUsageMonitor_, now] { return monitor->sample(now); });
    const std::optional<double> cpuPercent = co_await cpuPercentResult;
    // History turned off meanwhile: a record would bring back the file just deleted.
    if (!self || !isCurrent(generation) || !settings_.historyEnabled || version != historyVersion_) {
        co_return;
    }
    const bool sustained = context.sustainedPressure.isSustained();
    // A sample is skipped only if it is not yet due and neither the level nor the sustained state
    // has changed. If the next one is due at 300 seconds and the level changes at 120, it is
    // recorded at 120. After a reset the last values are empty, match nothing, and the first
    // sample is recorded.
    if (now < nextThermalHistorySampleDate_ && lastRecordedHistoryLevel_ == score.level() &&
        lastRecordedSustainedPressure_ == sustained) {
        co_return;
    }
    // An external display alone does not count as clamshell: one external and no built-in display
    // does, one of each does not.
    const ThermalHistoryContextFlags flags{
        .hasExternalDisplay = context.displays.externalDisplayCount() >= 1,
        .isProbableClamshell = context.displays.isAvailable() && context.displays.externalDisplayCount() > 0 &&
                               context.displays.builtInDisplayCount() < 1,
        .isExternalPowerConnected = context.power.isOnExternalPower(),
        .isLowPowerModeEnabled = context.power.isLowPowerModeEnabled(),
        .isSustainedPressure = sustained,
        .isIndexingOrSetupLikely = processOffenderSnapshot_.isIndexingOrSetupLikely,
    };
    // The sample's constructor clamps the score and the share and cleans the label and identifier.
    const ThermalHistorySample sample(now, score.level(), score.score(), cpuPercent, score.temperatureCelsius(),
                                      topOffenderLabel(), topOffenderBundleIdentifier(), flags);
    QFuture<ThermalMonitoringSnapshot> snapshotResult =
        historyExecutor_.run([store = thermalHistoryStore_, sample] { return store->record(sample); });
    ThermalMonitoringSnapshot snapshot = co_await snapshotResult;
    // Checked again because the history can be turned off or reset while the store is writing;
    // publishing then would bring back entries the reset has removed from view.
    if (!self || !isCurrent(generation) || !settings_.historyEnabled || version != historyVersion_) {
        co_return;
    }
    // A load begun before this record now holds an old version and is dropped. The due date and
    // the last values move only here, so a record dropped above does not delay the next one.
    ++historyVersion_;
    publishMonitoringSnapshot(std::move(snapshot));
    nextThermalHistorySampleDate_ = addingSeconds(now, historySampleInterval);
    lastRecordedHistoryLevel_ = score.level();
    lastRecordedSustainedPressure_ = sustained;
}

QCoro::Task<> AppState::evaluateThermalAlerts(Generation generation, ThermalScore score, SystemContextSnapshot context,
                                              Date now) {
    QPointer<AppState> self(this);
    const ThermalAlertInput input{score, context, recommendationSnapshot_, topOffenderLabel(), now};
    // Any minimum other than critical is treated as serious, so lower levels can't be chosen as
    // the threshold here.
    const ThermalAlertConfiguration configuration(
        settings_.notificationsEnabled,
        settings_.notificationMinimumLevel == NotificationMinimumLevel::critical ? ThermalLevel::critical
                                                                                 : ThermalLevel::serious,
        900, 300, 120);
    // The rules run every cycle, also with notifications off, so their edges follow the cycles.
    const std::optional<ThermalAlert> alert = thermalAlertRuleEngine_.evaluate(input, configuration);
    if (!alert) {
        co_return;
    }
    // Numbers the request so that only the newest answer sets the published state. If request 4
    // returns after request 5 was made, its state is not published, though a delivery is still
    // logged below.
    const std::uint64_t request = ++notificationRequest_;
    SystemNotificationService& service = systemNotificationService_;
    QCoro::Task<SystemNotificationState> posting = service.post(*alert, settings_.notificationsEnabled);
    const SystemNotificationState state = co_await posting;
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    if (request == notificationRequest_) {
        publishSystemNotificationState(state);
    }
    if (state == SystemNotificationState::authorized) {
        log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal,
            DiagnosticLogMessages::thermalNotificationDelivered, {{"kind", std::string(toRawValue(alert->kind))}});
    }
}

// With history turned off this does more than skip the load: the reset also clears the stored
// history.
void AppState::loadHistoryIfEnabled() {
    if (!settings_.historyEnabled) {
        resetThermalHistory();
        return;
    }
    // Taken now: a record published before the load ends must not be replaced.
    const std::uint64_t version = historyVersion_;
    post([version](AppState& state) { detach(state.loadThermalHistory(version)); });
}

QCoro::Task<> AppState::loadThermalHistory(std::uint64_t version) {
    QPointer<AppState> self(this);
    const Date now = scheduler_.now();
    QFuture<ThermalMonitoringSnapshot> snapshotResult = historyExecutor_.run([store = thermalHistoryStore_, now] {
        ThermalMonitoringSnapshot loaded = store->loadSnapshot(now);
        // Parsing an hour of history leaves megabytes of freed nodes behind.
        returnFreedMemory();
        return loaded;
    });
    ThermalMonitoringSnapshot snapshot = co_await snapshotResult;
    // Publishing a load leaves the version unchanged, so a record still being written is not
    // dropped because of it.
    if (!self || version != historyVersion_ || !settings_.historyEnabled) {
        co_return;
    }
    publishMonitoringSnapshot(std::move(snapshot));
}

void AppState::resetThermalHistory() {
    // Raised first, so loads and records still in flight see a different version when they return
    // and publish nothing over the empty history.
    ++historyVersion_;
    publishMonitoringSnapshot(ThermalMonitoringSnapshot::empty());
    // Together with the emptied last values, this makes the next cycle with history turned on
    // record at once.
    nextThermalHistorySampleDate_ = distantPast;
    lastRecordedHistoryLevel_.reset();
    lastRecordedSustainedPressure_.reset();
    // A failure is ignored: the published history is already empty.
    historyExecutor_.run([store = thermalHistoryStore_] { store->clear(); });
}

} // namespace torrivane
