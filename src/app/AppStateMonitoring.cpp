// The monitoring loop: the start/stop decision, the loop with its sleep rule,
// the thermal and context stages, the stop with what it restores.
#include <cmath>
#include <string>

#include <QCoroFuture>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "menubar/theme/ThermalBand.h"

namespace torrivane {
// Can be called again in the same state. A start while the loop runs does nothing, but a stop when
// already stopped still publishes the placeholders, resets the engines and moves the generation
// on.
void AppState::refreshMonitoringState() {
    if (legalTermsAccepted_ && !isPaused_) {
        startThermalMonitoring();
    } else {
        stopThermalMonitoring();
    }
}

void AppState::startThermalMonitoring() {
    if (thermalMonitoringTaskPresent_) {
        return;
    }
    log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, DiagnosticLogMessages::thermalMonitoringStarted);
    thermalMonitoringTaskPresent_ = true;
    // The loop keeps the number it was started with. If a start takes 5, a stop makes it 6 and the
    // next start takes 7, the loop holding 5 ends at its next check, so two loops never go on side
    // by side.
    const Generation generation = ++monitoringGeneration_;
    post([generation](AppState& state) { detach(state.thermalMonitoringLoop(generation)); });
}

void AppState::stopThermalMonitoring() {
    // Read before the flag is cleared, because the stopped message is logged only if monitoring
    // was running.
    const bool wasRunning = thermalMonitoringTaskPresent_;
    thermalMonitoringTaskPresent_ = false;
    // A cycle still in flight finds this changed after its next await.
    ++monitoringGeneration_;

    publishThermalSnapshot(ThermalSnapshot::placeholder);
    publishSystemContextSnapshot(SystemContextSnapshot::empty);
    publishProcessOffenderSnapshot(ProcessOffenderSnapshot::empty);
    publishRecommendationSnapshot(BraskoRecommendationSnapshot::empty);
    // `distantPast` lies before any real clock time, so both samples count as due again once
    // monitoring restarts.
    nextProcessOffenderSampleDate_ = distantPast;
    nextThermalHistorySampleDate_ = distantPast;
    // Cleared so that the first score after a restart is logged even if its level equals the last
    // one logged.
    lastLoggedThermalLevel_.reset();
    lastRecordedHistoryLevel_.reset();
    lastRecordedSustainedPressure_.reset();
    latestThermalScore_.reset();
    latestSystemContextSnapshot_.reset();
    recommendationEngine_.reset();
    thermalAlertRuleEngine_.reset();
    if (wasRunning) {
        log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, DiagnosticLogMessages::thermalMonitoringStopped);
    }

    // The resets are queued at once, each on its engine's executor, so they
    // run before the first call of a loop that starts right after.
    QFuture<void> thermal = thermalExecutor_.run([engine = thermalEngine_] { engine->reset(); });
    QFuture<void> context = contextExecutor_.run([engine = systemContextEngine_] { engine->reset(); });
    QFuture<void> offenders = offenderExecutor_.run([engine = processOffenderEngine_] { engine->reset(); });
    QFuture<void> cpu = cpuExecutor_.run([monitor = globalCPUUsageMonitor_] { monitor->reset(); });
    post([thermal, context, offenders, cpu](AppState& state) {
        detach(state.resetEngines(thermal, context, offenders, cpu));
    });
}

// The futures are taken by value, so they live in the coroutine's frame while it is suspended. All
// four resets are already queued, so the order of the awaits does not matter, and no member is
// touched after them.
QCoro::Task<> AppState::resetEngines(QFuture<void> thermal, QFuture<void> context, QFuture<void> offenders,
                                     QFuture<void> cpu) {
    co_await thermal;
    co_await context;
    co_await offenders;
    co_await cpu;
}

Scheduler::Duration AppState::monitoringPause(double samplingHz) {
    // NaN does not compare below the fast rate, so it gets the fast pause too.
    if (samplingHz < fastSamplingHz) {
        // A lower rate is raised to `lowestSamplingHz`, which bounds the longest pause. Between
        // the two limits the pause is 1e9 / hz: at 0.5 Hz, for example, 2,000,000,000 ticks.
        const double hz = std::max(samplingHz, lowestSamplingHz);
        return Scheduler::Duration(static_cast<Scheduler::Duration::rep>(std::trunc(1e9 / hz)));
    }
    return fastPause;
}

QCoro::Task<> AppState::thermalMonitoringLoop(Generation generation) {
    // The object may be destroyed while the coroutine is suspended. The pointer then turns null,
    // so after each await it is tested before `isCurrent` or any other member is used.
    QPointer<AppState> self(this);
    Scheduler& scheduler = scheduler_;
    for (;;) {
        co_await refreshThermalState(generation);
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        // The sleep starts after the cycle has ended, so the time between two samples is the
        // cycle's work plus the pause. The rate comes from the snapshot that this cycle has just
        // published.
        co_await scheduler.sleep(monitoringPause(thermalSnapshot_.recommendedSamplingHz));
        if (!self || !isCurrent(generation)) {
            co_return;
        }
    }
}

QCoro::Task<> AppState::refreshThermalState(Generation generation) {
    QPointer<AppState> self(this);
    // One time serves the whole cycle, so later stages agree on it however long the awaits take.
    const Date now = scheduler_.now();
    const ThermalEngineConfiguration configuration{settings_.experimentalTemperatureSensorsEnabled,
                                                   ThermalTemperatureThresholds::defaultValue};
    QFuture<ThermalScore> scoreResult =
        thermalExecutor_.run([engine = thermalEngine_, configuration] { return engine->sample(configuration); });
    const ThermalScore score = co_await scoreResult;
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    QFuture<SystemContextSnapshot> contextResult =
        contextExecutor_.run([engine = systemContextEngine_, score, now] { return engine->snapshot(score, now); });
    const SystemContextSnapshot context = co_await contextResult;
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    // Nothing is stored or published until both samples are in and the generation has been
    // checked. A cycle overtaken by a stop therefore cannot overwrite the placeholders, and score
    // and context belong together.
    latestThermalScore_ = score;
    latestSystemContextSnapshot_ = context;
    publishThermalSnapshot(ThermalSnapshot(score));
    publishSystemContextSnapshot(context);

    co_await refreshProcessOffendersIfDue(generation, score, now);
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    updateRecommendations(score, context, now);
    co_await recordThermalHistoryIfNeeded(generation, score, context, now);
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    co_await evaluateThermalAlerts(generation, score, context, now);
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    logThermalLevelChangeIfNeeded(score);
}

void AppState::logThermalLevelChangeIfNeeded(const ThermalScore& score) {
    // An empty optional equals no level, so the first score is always logged.
    if (lastLoggedThermalLevel_ == score.level()) {
        return;
    }
    lastLoggedThermalLevel_ = score.level();
    const bool alarming = score.level() >= ThermalLevel::serious;
    log(alarming ? DiagnosticLogLevel::warning : DiagnosticLogLevel::info, DiagnosticLogCategory::thermal,
        DiagnosticLogMessages::thermalLevelChanged,
        {
            {"level", std::string(title(thermalBand(score.level())))},
            {"score", std::to_string(score.score())},
            {"dataSource", std::string(toRawValue(score.dataSource()))},
            {"systemState", std::string(toRawValue(score.systemState()))},
            {"pressureLevel", std::string(toRawValue(score.pressureLevel()))},
            {"trend", std::string(toRawValue(score.trend()))},
        });
}

} // namespace torrivane
