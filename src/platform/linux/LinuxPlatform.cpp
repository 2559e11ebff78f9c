#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/HwmonTemperatureServices.h"
#include "platform/linux/PropertyListUserDefaults.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/ThermalPressureNotifySource.h"
#include "platform/linux/ThermalZoneThermalStateSource.h"

namespace torrivane {

PlatformSources linuxPlatformSources() {
    // Never released: statics that log or read at exit still find their sources,
    // and the syslog's destructor would close the log under late writers.
    static const PlatformSources sources{
        .notifyStateSource = new ThermalPressureNotifySource(),
        .processThermalStateSource = new ThermalZoneThermalStateSource(),
        .temperatureEventSystem = new HwmonTemperatureEventSystem(),
        .systemLog = new SyslogSystemLog(),
        .standardUserDefaults = &PropertyListUserDefaults::standard(),
    };
    return sources;
}

void installLinuxPlatform() {
    installPlatformSources(linuxPlatformSources());
}

} // namespace torrivane
