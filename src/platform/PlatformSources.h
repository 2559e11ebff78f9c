#pragma once

#include "platform/NotifyStateSource.h"
#include "platform/ProcessThermalStateSource.h"
#include "platform/SystemLog.h"
#include "platform/TemperatureServices.h"
#include "platform/UserDefaults.h"

namespace torrivane {

// The machine's own sources behind the components' default constructors and
// the shared services. The program's entry chooses them once at start-up,
// before anything reads one; until then, and for a member left null, each is
// the null platform's (unavailable, empty or absent). The sources are not
// owned and must outlive every reader: in practice they are never released.
struct PlatformSources {
    NotifyStateSource* notifyStateSource = nullptr;
    ProcessThermalStateSource* processThermalStateSource = nullptr;
    TemperatureEventSystem* temperatureEventSystem = nullptr;
    SystemLog* systemLog = nullptr;
    UserDefaults* standardUserDefaults = nullptr;
};

void installPlatformSources(const PlatformSources& sources);

// The installed user defaults of the user running the program.
UserDefaults& standardUserDefaults();

} // namespace torrivane
