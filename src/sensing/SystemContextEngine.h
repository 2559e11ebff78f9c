#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/Date.h"
#include "sensing/ContextProviding.h"
#include "sensing/SustainedThermalPressureTracker.h"
#include "sensing/SystemContextModel.h"
#include "sensing/ThermalModel.h"

namespace torrivane {

// Assembles one context snapshot per monitoring cycle: displays, then power,
// then the sustained-pressure tracker with the cycle's score. Its only state
// is the tracker's start. Calls are serialised inside; any thread may call.
class SystemContextEngine {
public:
    // The tracker gets exactly `minimumLevel` and `minimumDuration`, with no
    // clamp (the application passes serious and 120 seconds).
    SystemContextEngine(std::shared_ptr<DisplayContextProviding> displayProvider,
                        std::shared_ptr<PowerContextProviding> powerProvider, ThermalLevel minimumLevel,
                        double minimumDuration);

    // Without a score the tracker's start is cleared, so the onboarding
    // preview never leaves a stale stretch behind.
    SystemContextSnapshot snapshot(const std::optional<ThermalScore>& score, Date now);

    // Forgets the current stretch; monitoring stopped.
    void reset();

private:
    std::mutex mutex_;
    std::shared_ptr<DisplayContextProviding> displayProvider_;
    std::shared_ptr<PowerContextProviding> powerProvider_;
    SustainedThermalPressureTracker pressureTracker_;
};

} // namespace torrivane
