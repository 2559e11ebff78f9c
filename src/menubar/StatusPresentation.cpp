/*
 * Turns a thermal snapshot and the app's settings into what the status item and the popover show.
 * presentationInputs collects the settings from the model, makePresentation merges them with the
 * snapshot, and the functions below it map the resulting status to a title, image, symbol or
 * colour. statusLabel comes last in that path, as it also needs the info mode to decide whether
 * there is any text at all. Nothing here keeps state between calls.
 */
#include "menubar/StatusPresentation.h"

#include <algorithm>
#include <cmath>

#include "app/TemperatureText.h"
#include "menubar/theme/qt/QtTheme.h"

namespace torrivane {
namespace {

StatusItemColor itemColor(const SRGBColor& color) {
    // Clamping has to come before the cast, because a value outside 0 to 1 would wrap around in
    // eight bits. For example, 0.5 becomes 127.5 and rounds to 128, while 1.2 is held at 255.
    const auto component = [](double value) { return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return {component(color.red), component(color.green), component(color.blue)};
}

PresentationStatus bandStatus(ThermalBand band) {
    switch (band) {
    case ThermalBand::normal:
        return PresentationStatus::normal;
    case ThermalBand::fair:
        return PresentationStatus::fair;
    case ThermalBand::serious:
        return PresentationStatus::serious;
    case ThermalBand::critical:
        return PresentationStatus::critical;
    }
    return PresentationStatus::normal;
}

// The reverse of bandStatus. An empty result means paused or inactive, and callers use it to
// choose their own text, symbol or colour for those two.
std::optional<ThermalBand> statusBand(PresentationStatus status) {
    switch (status) {
    case PresentationStatus::normal:
        return ThermalBand::normal;
    case PresentationStatus::fair:
        return ThermalBand::fair;
    case PresentationStatus::serious:
        return ThermalBand::serious;
    case PresentationStatus::critical:
        return ThermalBand::critical;
    case PresentationStatus::paused:
    case PresentationStatus::inactive:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ThermalAssistantPresentation makePresentation(const ThermalSnapshot& snapshot, const PresentationInputs& inputs) {
    ThermalAssistantPresentation presentation;
    // The terms are checked before the pause, so an app that is paused without accepted terms
    // shows as inactive. Both cases return before the snapshot is read, which keeps temperature
    // and trend out of the presentation.
    if (!inputs.legalTermsAccepted) {
        presentation.status = PresentationStatus::inactive;
        presentation.actionMessage = std::string(inactiveMessage);
        return presentation;
    }
    if (inputs.isPaused) {
        presentation.status = PresentationStatus::paused;
        presentation.actionMessage = std::string(pausedMessage);
        return presentation;
    }
    presentation.status = bandStatus(snapshot.band);
    const auto temperatureText = formatTemperatureText(snapshot.temperatureCelsius);
    // Stored whatever the info mode is; statusLabel decides later whether the menu bar shows it.
    presentation.menuBarTemperatureText = temperatureText;
    // The popover gets the reading only with the sensor setting on, or when the menu bar is itself
    // in temperature mode.
    if (temperatureText &&
        (inputs.experimentalTemperatureSensorsEnabled || inputs.menuBarInfoMode == MenuBarInfoMode::temperature)) {
        presentation.popoverTemperatureText = "SoC " + *temperatureText;
    }
    // An insight ends the derivation before the trend is looked at, so its message comes without a
    // trend label. Without an insight, the label may be set but no action message is.
    if (inputs.primaryInsight) {
        presentation.actionMessage = inputs.primaryInsight->message;
        return presentation;
    }
    switch (snapshot.trend) {
    case ThermalTrend::stable:
        break;
    case ThermalTrend::rising:
        presentation.trendLabel = "Rising";
        break;
    case ThermalTrend::cooling:
        presentation.trendLabel = "Cooling";
        break;
    }
    return presentation;
}

PresentationInputs presentationInputs(const AppModel& model) {
    // The values are matched to the struct's members by position. The first three are all bool, so
    // swapping two of them would still compile.
    return {model.legalTermsAccepted(), model.isPaused(), model.experimentalTemperatureSensorsEnabled(),
            model.menuBarInfoMode(), model.recommendationSnapshot().primaryInsight};
}

std::string_view statusTitle(PresentationStatus status) {
    if (const auto band = statusBand(status)) {
        return title(*band);
    }
    // Without a band only paused and inactive are left, so one comparison tells them apart.
    return status == PresentationStatus::paused ? "Paused" : "Inactive";
}

StatusItemImage statusImage(PresentationStatus status) {
    switch (status) {
    case PresentationStatus::normal:
        return StatusItemImage::normal;
    case PresentationStatus::fair:
        return StatusItemImage::fair;
    case PresentationStatus::serious:
        return StatusItemImage::serious;
    case PresentationStatus::critical:
        return StatusItemImage::critical;
    case PresentationStatus::paused:
    case PresentationStatus::inactive:
        return StatusItemImage::paused;
    }
    return StatusItemImage::normal;
}

std::string_view statusSymbol(PresentationStatus status) {
    if (const auto band = statusBand(status)) {
        return symbolName(*band);
    }
    return status == PresentationStatus::paused ? "pause.fill" : "info.circle";
}

QColor statusAccentColor(PresentationStatus status, bool dark) {
    // The band colours are looked up without regard to dark; it matters only for paused and
    // inactive.
    if (const auto band = statusBand(status)) {
        return QtTheme::bandColor(*band);
    }
    return QtTheme::color(Theme::Colors::secondary, dark);
}

std::optional<StatusLabel> statusLabel(const ThermalAssistantPresentation& presentation, MenuBarInfoMode mode) {
    const auto status = presentation.status;
    const auto labelled = [&](std::string text) { return StatusLabel{std::move(text), statusColor(status)}; };
    if (mode == MenuBarInfoMode::none) {
        return std::nullopt;
    }
    // Comes before the switch on the mode, so paused and inactive are named even in temperature
    // and compactAlertOnly mode, where a missing reading or a mild band would give no label.
    if (status == PresentationStatus::paused || status == PresentationStatus::inactive) {
        return labelled(std::string(statusTitle(status)));
    }
    switch (mode) {
    case MenuBarInfoMode::none:
        return std::nullopt;
    case MenuBarInfoMode::thermalStatus:
    case MenuBarInfoMode::thermalScore: // the score itself is never shown
        return labelled(std::string(statusTitle(status)));
    case MenuBarInfoMode::temperature:
        // Without a reading there is no label at all, rather than the status title in its place.
        if (!presentation.menuBarTemperatureText) {
            return std::nullopt;
        }
        return labelled(*presentation.menuBarTemperatureText);
    case MenuBarInfoMode::compactAlertOnly:
        // Normal and fair stay silent in this mode; serious and critical show their titles.
        if (status == PresentationStatus::serious || status == PresentationStatus::critical) {
            return labelled(std::string(statusTitle(status)));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<StatusItemColor> statusColor(PresentationStatus status) {
    switch (status) {
    case PresentationStatus::normal:
        return std::nullopt;
    case PresentationStatus::fair:
        return itemColor(Theme::Colors::bandFairNS);
    case PresentationStatus::serious:
        return itemColor(Theme::Colors::bandSeriousNS);
    case PresentationStatus::critical:
        return itemColor(Theme::Colors::bandCriticalNS);
    case PresentationStatus::paused:
    case PresentationStatus::inactive:
        return pausedColor;
    }
    return std::nullopt;
}

} // namespace torrivane
