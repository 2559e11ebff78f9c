/*
 * Runs a status item controller without a panel or real time: a fake model supplies the state, a
 * manual scheduler holds the clock, and the back end stores every button. Set the model's fields
 * first, then call start(), then settle() to let the first fade end.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/TemperatureText.h"
#include "menubar/StatusItemController.h"
#include "platform/StatusItemBackend.h"
#include "support/FakeAppModel.h"
#include "support/ManualScheduler.h"

namespace torrivane::testing {

// A back end that keeps every button it is handed.
class RecordingStatusItemBackend final : public StatusItemBackend {
public:
    std::vector<StatusItemButton> applied;
    std::function<void(const StatusItemAnchor&)> activate;

    void apply(const StatusItemButton& button) override { applied.push_back(button); }
    void setActivationHandler(std::function<void(const StatusItemAnchor&)> handler) override {
        activate = std::move(handler);
    }
    // Needs at least one applied button, since back() on an empty vector is undefined.
    const StatusItemButton& last() const { return applied.back(); }
};

inline ThermalSnapshot snapshotAt(ThermalBand band, std::optional<double> celsius = std::nullopt,
                                  ThermalTrend trend = ThermalTrend::stable) {
    ThermalSnapshot snapshot;
    snapshot.band = band;
    // Band and level are matched by raw value; a band without a matching level falls back to
    // normal.
    snapshot.level = fromRawValue<ThermalLevel>(toRawValue(band)).value_or(ThermalLevel::normal);
    snapshot.temperatureCelsius = celsius;
    snapshot.temperatureText = formatTemperatureText(celsius).value_or("--");
    snapshot.trend = trend;
    return snapshot;
}

// The coordinator, virtual time and a recording back end around a controller
// that quits through `terminations`.
struct StatusItemHarness {
    FakeAppModel model;
    ManualScheduler scheduler;
    RecordingStatusItemBackend backend;
    int terminations = 0;
    // Declared last, so it is destroyed first, while the model, scheduler and back end it was
    // given still exist.
    std::unique_ptr<StatusItemController> controller;

    StatusItemHarness() { model.legalTermsAccepted_ = true; }

    StatusItemController& start() {
        StatusItemController::Options options;
        // The callback keeps a pointer to this harness, so the harness must not be moved after
        // start().
        options.terminate = [this] { ++terminations; };
        options.templateColor = QColor(30, 30, 30);
        controller = std::make_unique<StatusItemController>(model, scheduler, backend, options);
        return *controller;
    }
    // Long enough for any fade to end.
    void settle() { scheduler.advance(std::chrono::milliseconds(500)); }
};

} // namespace torrivane::testing
