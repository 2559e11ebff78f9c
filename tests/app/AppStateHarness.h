/*
 * Builds a coordinator whose engines get scripted readings and whose clock moves only when a test
 * advances it. A test sets up stored values, fakes or replacement engines, calls start(), and then
 * drives cycles with runDue() and advance(). The scheduler calls drain() through its settle hook,
 * which waits for engine work on other threads and delivers the results on the test thread. To
 * stop a cycle halfway, a test closes a Gate and turns autoDrain off first, since drain() would
 * otherwise wait for the very call being held. Fakes used from worker threads keep their shared
 * values in atomics or behind a mutex.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QCoroTask>

#include "app/AppState.h"
#include "app/AppStateSupport.h"
#include "sensing/DarwinThermalPressureReader.h"
#include "support/InMemoryUserDefaults.h"
#include "support/ManualScheduler.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane::testing {

// Holds an engine call on its worker thread until the test lets it through,
// so a test can act while a cycle is suspended at that call.
class Gate {
public:
    // Affects calls that arrive from now on and callers still waiting for the condition. A gate
    // starts open, so it has no effect until a test closes it.
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Called by the provider on the worker thread.
    void pass() {
        // The arrival is counted and announced before the wait, so waitForArrivals() can see a
        // call that is being held. While the thread waits the mutex is released, which lets open()
        // and arrivals() take it. With an open gate the condition already holds and the call goes
        // straight through.
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    int arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // Runs the event loop until `count` calls have reached the gate.
    void waitForArrivals(int count) {
        for (;;) {
            // Events are processed before the mutex is taken, because a handler may be what starts
            // the awaited call. The wait below is just 1 ms long so that the event loop soon gets
            // another turn.
            QCoreApplication::processEvents();
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return arrivals_ >= count; })) {
                return;
            }
        }
    }

private:
    // Mutable so that the const arrivals() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int arrivals_ = 0;
};

// The pressure raw state the thermal engine reads (0 nominal, 1 moderate, 2 heavy, 3 critical).
class PressureSource final : public NotifyStateSource {
public:
    // Atomic because the test changes it between cycles while an engine may read it on a worker
    // thread.
    std::atomic<std::uint64_t> rawState{0};
    // Any name is accepted and gets the same token, and getState() ignores the token, so all
    // registrations see the one raw state.
    std::optional<std::int32_t> registerCheck(std::string_view) override { return 1; }
    std::optional<std::uint64_t> getState(std::int32_t) override { return rawState.load(); }
    void cancel(std::int32_t) override {}
};

class NominalThermalState final : public ProcessThermalStateSource {
public:
    std::int64_t thermalState() const override { return 0; }
};

class FakeSensors final : public TemperatureSensorProviding {
public:
    std::atomic<int> reads{0};
    // An empty list leaves the thermal engine without temperatures, so in these tests the level
    // follows the pressure state.
    std::vector<TemperatureReading> readTemperatures() override {
        ++reads;
        return {};
    }
};

class FakeDisplays final : public DisplayContextProviding {
public:
    Gate gate;
    std::atomic<int> calls{0};
    // The call is counted before the gate, so a held call already shows in calls. The value is
    // read after the gate and under its own mutex, so set() can run while a call is held, and that
    // call then returns the new value.
    DisplayContextSnapshot currentDisplayContext() override {
        ++calls;
        gate.pass();
        std::lock_guard lock(mutex);
        return value;
    }
    void set(DisplayContextSnapshot snapshot) {
        std::lock_guard lock(mutex);
        value = snapshot;
    }

private:
    std::mutex mutex;
    DisplayContextSnapshot value{true, 1, 1, 0};
};

class FakePower final : public PowerContextProviding {
public:
    PowerContextSnapshot currentPowerContext() override {
        return PowerContextSnapshot(true, PowerSourceKind::acPower, 80, true, false, false, std::nullopt, std::nullopt);
    }
};

// One busy user process that uses 90 % of every processor.
class FakeProcesses final : public ProcessCPUReadingProviding {
public:
    Gate gate;
    std::atomic<int> calls{0};
    std::vector<ProcessCPUReading> readings(Date measuredAt) override {
        ++calls;
        gate.pass();
        ProcessCPUReading reading;
        reading.processIdentifier = 4242;
        reading.parentProcessIdentifier = 1;
        reading.userIdentifier = 1000;
        reading.name = "builder";
        reading.executablePath = "/usr/bin/builder";
        // Computed from the time alone, so two readings always differ in proportion to the time
        // between them. Ten seconds after the start date this gives 10 * 0.9e9 * 64 = 576e9 ns,
        // which is 57.6 s of CPU time per second. The date must not lie before the start date,
        // because the result is converted to an unsigned number.
        reading.cumulativeCPUTimeNanoseconds =
            static_cast<std::uint64_t>((secondsSince1970(measuredAt) - 1'700'000'000.0) * 0.9e9 * 64);
        reading.startedAt = dateFromSecondsSince1970(1'700'000'000.0);
        reading.measuredAt = measuredAt;
        return {reading};
    }
};

class FakeCPUTime final : public SystemCPUTimeProviding {
public:
    // Mutable because snapshot() is const in the interface but still has to count the call and
    // wait at the gate.
    mutable Gate gate;
    mutable std::atomic<int> calls{0};
    std::optional<SystemCPUTimeSnapshot> snapshot(Date measuredAt) const override {
        ++calls;
        gate.pass();
        // The counters grow by 100 ticks per second, split a quarter, a quarter and a half over
        // the first three fields. Between two snapshots one second apart they rise by 25, 25 and
        // 50, so the computed usage stays steady.
        const auto ticks = static_cast<std::uint64_t>(secondsSince1970(measuredAt) * 100);
        return SystemCPUTimeSnapshot{ticks / 4, ticks / 4, ticks / 2, 0, measuredAt};
    }
};

// A notification centre with a scripted permission; an answer may take
// virtual time.
class FakeCenter final : public NotificationCenter {
public:
    explicit FakeCenter(Scheduler& clock) : scheduler(clock) {}
    Scheduler& scheduler;
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    Scheduler::Duration answerDelay{0};
    std::vector<NotificationRequest> added;

    void setDelegate(NotificationCenterDelegate*) override {}
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        // The answer is fixed before the sleep, so a status changed during the delay does not
        // alter an answer already on its way. With a zero delay the scheduler is not involved and
        // no time has to be advanced.
        const NotificationAuthorizationStatus answer = status;
        if (answerDelay > Scheduler::Duration::zero()) {
            co_await scheduler.sleep(answerDelay);
        }
        co_return answer;
    }
    QCoro::Task<std::optional<bool>> requestAuthorization() override {
        // Asking always grants permission, and the stored status is updated so that later calls to
        // authorizationStatus() agree with it.
        status = NotificationAuthorizationStatus::authorized;
        co_return true;
    }
    QCoro::Task<bool> add(NotificationRequest request) override {
        added.push_back(std::move(request));
        co_return true;
    }
};

class FakeSystemControl final : public SystemControl {
public:
    // The transparent comparator lets find() take a string_view without building a string first.
    // Tests may change entries, and a name that is not in the map yields nullopt.
    std::map<std::string, std::string, std::less<>> values{{"hw.model", "MacBookAir10,1"},
                                                           {"machdep.cpu.brand_string", "Apple M1"}};
    std::optional<std::string> string(std::string_view name) const override {
        if (auto found = values.find(name); found != values.end()) {
            return found->second;
        }
        return std::nullopt;
    }
};

class RecordingURLOpener final : public URLOpener {
public:
    std::vector<QUrl> opened;
    void open(const QUrl& url) override { opened.push_back(url); }
};

class FakeWindowController final : public AppWindowController {
public:
    int shows = 0;
    int closes = 0;
    void show() override { ++shows; }
    // The signal is emitted from within close(), after the count, so a directly connected handler
    // runs before close() returns and already sees the new number.
    void close() override {
        ++closes;
        emit windowClosed();
    }
};

class FakeWindowFactory final : public AppWindowControllerFactory {
public:
    // These pointers only watch the windows and do not own them. They turn null once a window is
    // deleted, so a test can check for deletion without touching freed memory.
    std::vector<QPointer<FakeWindowController>> onboarding;
    std::vector<QPointer<FakeWindowController>> settings;
    std::vector<bool> taskbarPolicies;
    AppWindowController* makeOnboardingWindowController(AppModel&) override {
        onboarding.push_back(new FakeWindowController);
        return onboarding.back();
    }
    AppWindowController* makeSettingsWindowController(AppModel&) override {
        settings.push_back(new FakeWindowController);
        return settings.back();
    }
    void setShowsInTaskbar(bool shown) override { taskbarPolicies.push_back(shown); }
};

// A coordinator over engines with substitute providers, in virtual time.
// Nothing is built until `start()`, so a test can prepare the stored values.
// Every scheduler action is followed by a drain: the engine calls finish and
// their results are delivered, so a cycle runs to its next sleep.
struct AppStateHarness {
    AppStateHarness() {
        // The hook captures this, as does the clock of logService, so a harness must stay at its
        // address. That is why copying is deleted, which also rules out moving.
        scheduler.settle = [this] { drain(); };
    }
    AppStateHarness(const AppStateHarness&) = delete;
    AppStateHarness& operator=(const AppStateHarness&) = delete;

    ~AppStateHarness() {
        // The coordinator goes first, while the engines, scheduler and fakes it was given still
        // exist.
        state.reset();
        // Tasks that were still suspended resume, find the coordinator gone and end.
        autoDrain = false;
        // Each round delivers posted events and then moves the clock by 60 s, 480 s in total, so
        // sleeping tasks wake up. Several rounds are needed because a resumed task can post an
        // event or sleep again.
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            scheduler.advance(std::chrono::seconds(60));
        }
        // Outside a running event loop processEvents() leaves objects marked with deleteLater()
        // alive, so their deletion is requested explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Has to be called before start() if the coordinator should begin monitoring by itself.
    void acceptTermsInStore() { defaults.set(AppState::legalAcceptedKey, true); }

    // Passes on the members as they are at this moment, so replaced engines, withWindows and the
    // optional platform pointers must be set beforehand. The work it posts does not run until
    // runDue() or advance().
    AppState& start() {
        state = std::make_unique<AppState>(AppStateDependencies{
            .defaults = defaults,
            .thermalEngine = thermalEngine,
            .systemContextEngine = contextEngine,
            .processOffenderEngine = offenderEngine,
            .globalCPUUsageMonitor = cpuMonitor,
            .thermalHistoryStore = historyStore,
            .systemNotificationService = notifications,
            .diagnosticLogService = logService,
            .systemControl = systemControl,
            .scheduler = scheduler,
            .urlOpener = urlOpener,
            .windowControllerFactory = withWindows ? &windows : nullptr,
            .runningApplications = runningApplications,
            .loginItem = loginItem,
            .savePanel = savePanel,
        });
        return *state;
    }

    // Lets every queued engine call finish and delivers the results, repeatedly.
    void drain() {
        if (!autoDrain) {
            return;
        }
        // One pass is not enough, because delivering a result can resume a cycle that then queues
        // its next engine call. Each round waits for the calls first and delivers afterwards, so
        // the chain moves on by at least one step per round.
        for (int round = 0; round < 24; ++round) {
            // There is no coordinator before start() or during destruction, and then only events
            // are delivered.
            if (state) {
                state->waitForEngineWork();
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Runs what is due now (the tasks posted by the last call).
    void runDue() { scheduler.runDue(); }
    void advance(double secondsToAdvance) { scheduler.advance(seconds(secondsToAdvance)); }

    std::vector<std::string> eventMessages() const {
        std::vector<std::string> messages;
        for (const auto& event : logService.events()) {
            messages.push_back(event.message);
        }
        return messages;
    }
    int countEvents(std::string_view message) const {
        int count = 0;
        for (const auto& event : logService.events()) {
            // The whole text must match, so a message that merely contains the wanted one is not
            // counted.
            count += event.message == message ? 1 : 0;
        }
        return count;
    }

    // The order of the members matters: they are initialised from top to bottom, and later ones
    // use earlier ones. The log service needs the folder, defaults and system log, the center
    // needs the scheduler, and the engines need the fakes.
    TemporaryDirectory folder;
    InMemoryUserDefaults defaults;
    RecordingSystemLog systemLog;
    RecordingSystemLog pressureLog;
    ManualScheduler scheduler;
    bool autoDrain = true;
    // Whether the coordinator gets a window factory.
    bool withWindows = true;
    // Takes its time from the manual scheduler, so events carry virtual time.
    DiagnosticLogService logService{defaults, folder.path() / "logs", systemLog, [this] { return scheduler.now(); }};
    FakeCenter center{scheduler};
    SystemNotificationService notifications{center};
    FakeSystemControl systemControl;
    RecordingURLOpener urlOpener;
    FakeWindowFactory windows;
    // Platform layers a test may hand in before `start()`.
    RunningApplications* runningApplications = nullptr;
    LoginItem* loginItem = nullptr;
    SavePanel* savePanel = nullptr;

    PressureSource pressure;
    NominalThermalState processState;
    DarwinThermalPressureReader pressureReader{pressure, pressureLog};
    std::shared_ptr<FakeSensors> sensors = std::make_shared<FakeSensors>();
    std::shared_ptr<FakeDisplays> displays = std::make_shared<FakeDisplays>();
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    std::shared_ptr<FakeCPUTime> cpuTime = std::make_shared<FakeCPUTime>();
    // Only a path is made here. A test can therefore take the existence of the file as a sign that
    // history was saved.
    std::filesystem::path historyFile = folder.path() / "history" / "thermal-history.plist";

    // These default engines share their fakes with the members above, so changing a fake after
    // start() still affects the running cycles.
    std::shared_ptr<ThermalEngine> thermalEngine =
        std::make_shared<ThermalEngine>(sensors, SystemThermalStateProvider(processState, pressureReader));
    std::shared_ptr<SystemContextEngine> contextEngine =
        std::make_shared<SystemContextEngine>(displays, power, ThermalLevel::serious, 120);
    std::shared_ptr<ProcessOffenderEngine> offenderEngine = std::make_shared<ProcessOffenderEngine>(processes);
    std::shared_ptr<GlobalCPUUsageMonitor> cpuMonitor = std::make_shared<GlobalCPUUsageMonitor>(cpuTime);
    std::shared_ptr<ThermalHistoryStore> historyStore = std::make_shared<ThermalHistoryStore>(historyFile);

    // Null until start(), which drain() and the destructor rely on.
    std::unique_ptr<AppState> state;
};

} // namespace torrivane::testing
