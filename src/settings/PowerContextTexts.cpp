/*
 * Turns a power snapshot into display strings. The source line starts from a fixed name and
 * appends its optional parts in order, while the battery list gathers one entry per reading that
 * is present. Both battery overloads run the same helper and differ only in the temperature
 * formatter they hand to it.
 */
#include "settings/PowerContextTexts.h"

#include <functional>
#include <optional>

#include "app/TemperatureText.h"

namespace torrivane {
namespace {

std::string_view sourceText(PowerSourceKind source) {
    switch (source) {
    case PowerSourceKind::acPower:
        return "AC Power";
    case PowerSourceKind::batteryPower:
        return "Battery Power";
    case PowerSourceKind::upsPower:
        return "UPS Power";
    case PowerSourceKind::offline:
        return "Offline";
    case PowerSourceKind::unknown:
        return "Power source unavailable";
    }
    // Reached only by a value outside the enumerators, which then reads the same as an unknown
    // source.
    return "Power source unavailable";
}

std::string_view levelText(BatteryTemperatureLevel level) {
    switch (level) {
    case BatteryTemperatureLevel::normal:
        return "OK";
    case BatteryTemperatureLevel::warm:
        return "Warm";
    case BatteryTemperatureLevel::high:
        return "Hot";
    }
    return "OK";
}

// Builds the list for both overloads; since the formatter comes in as a function, order and
// fallbacks can't drift apart between them.
std::vector<std::string>
segments(const PowerContextSnapshot& power,
         const std::function<std::optional<std::string>(std::optional<double>)>& temperatureText) {
    std::vector<std::string> result;
    if (auto level = power.batteryLevelPercent()) {
        result.push_back(std::to_string(*level) + "%");
    }
    if (auto celsius = power.batteryTemperatureCelsius()) {
        // A temperature that is known but can't be formatted keeps its place as "--", so the list
        // is then not taken for empty.
        result.push_back(temperatureText(*celsius).value_or("--"));
    }
    if (auto level = power.batteryTemperatureLevel()) {
        result.emplace_back(levelText(*level));
    }
    // Holds only when all three readings are absent, so callers get at least one entry.
    if (result.empty()) {
        result.emplace_back("Battery data unavailable");
    }
    return result;
}

} // namespace

std::string powerSourceDescription(const PowerContextSnapshot& power) {
    std::string text(sourceText(power.source()));
    // "charged" wins over "charging"; an absent flag counts as not set.
    if (power.isFullyCharged().value_or(false)) {
        text += " - charged";
    } else if (power.isCharging().value_or(false)) {
        text += " - charging";
    }
    if (power.isLowPowerModeEnabled()) {
        text += " - Low Power Mode";
    }
    return text;
}

std::vector<std::string> batterySegments(const PowerContextSnapshot& power) {
    return segments(power, [](std::optional<double> celsius) { return formatTemperatureText(celsius); });
}

std::vector<std::string> batterySegments(const PowerContextSnapshot& power, std::string_view localeIdentifier) {
    // The view is captured without copying its characters, which is enough because segments calls
    // the function before it returns.
    return segments(power, [localeIdentifier](std::optional<double> celsius) {
        return formatTemperatureText(celsius, localeIdentifier);
    });
}

} // namespace torrivane
