#pragma once

#include "platform/PlatformSources.h"

namespace torrivane {

// The machine's Linux sources, each reading under "/": thermal zones against
// their trip points, passive cooling and throttle counters for the thermal
// pressure, hwmon temperatures, syslog and the user's property-list defaults.
// Made on first call and never released.
PlatformSources linuxPlatformSources();

// Installs linuxPlatformSources() for the whole process. Called once by the
// program's entry at start-up, before anything reads a source.
void installLinuxPlatform();

} // namespace torrivane
