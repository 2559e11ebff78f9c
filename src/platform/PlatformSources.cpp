/*
 * Keeps one slot per kind of platform source and looks it up afresh on each accessor call.
 * installPlatformSources fills the slots; an accessor whose slot is still empty returns a null
 * implementation instead. Callers receive a plain reference, so one taken before installation goes
 * on naming the null source.
 */
#include "platform/PlatformSources.h"

#include <atomic>

#include "platform/null/NullNotifyStateSource.h"
#include "platform/null/NullProcessThermalStateSource.h"
#include "platform/null/NullSystemLog.h"
#include "platform/null/NullTemperatureEventSystem.h"
#include "platform/null/NullUserDefaults.h"

namespace torrivane {

namespace {

template <typename Source> class InstalledSource {
public:
    // A null argument leaves the slot as it was, so a second call can replace a source but not
    // clear it.
    void install(Source* source) {
        if (source != nullptr) {
            source_.store(source, std::memory_order_release);
        }
    }

    // The acquire load pairs with the release store in install: a thread that sees the pointer
    // also sees what was written to the source before it was installed.
    template <typename NullSource> Source& get() {
        if (Source* source = source_.load(std::memory_order_acquire)) {
            return *source;
        }
        // Never released: a static that reads it late at exit still finds it.
        static auto* const fallback = new NullSource();
        return *fallback;
    }

private:
    std::atomic<Source*> source_ = nullptr;
};

// Constant-initialized, so static initializers elsewhere can already call the accessors.
InstalledSource<NotifyStateSource> installedNotifyStateSource;
InstalledSource<ProcessThermalStateSource> installedProcessThermalStateSource;
InstalledSource<TemperatureEventSystem> installedTemperatureEventSystem;
InstalledSource<SystemLog> installedSystemLog;
InstalledSource<UserDefaults> installedUserDefaults;

} // namespace

// Five separate stores: a concurrent reader may find some slots filled and others empty.
void installPlatformSources(const PlatformSources& sources) {
    installedNotifyStateSource.install(sources.notifyStateSource);
    installedProcessThermalStateSource.install(sources.processThermalStateSource);
    installedTemperatureEventSystem.install(sources.temperatureEventSystem);
    installedSystemLog.install(sources.systemLog);
    installedUserDefaults.install(sources.standardUserDefaults);
}

NotifyStateSource& systemNotifyStateSource() {
    return installedNotifyStateSource.get<NullNotifyStateSource>();
}

ProcessThermalStateSource& systemProcessThermalStateSource() {
    return installedProcessThermalStateSource.get<NullProcessThermalStateSource>();
}

TemperatureEventSystem& systemTemperatureEventSystem() {
    return installedTemperatureEventSystem.get<NullTemperatureEventSystem>();
}

SystemLog& processSystemLog() {
    return installedSystemLog.get<NullSystemLog>();
}

UserDefaults& standardUserDefaults() {
    return installedUserDefaults.get<NullUserDefaults>();
}

} // namespace torrivane
