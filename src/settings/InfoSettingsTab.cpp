/*
 * Turns the model's hardware profile and system context into texts and shows them in five rows.
 * The static functions build the texts without touching a widget; showProfile and showContext pass
 * them to the rows. Both run once during construction and then on the model's change signals, and
 * each call rewrites its rows from the whole value it receives, so no earlier state matters.
 */
#include "settings/InfoSettingsTab.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "settings/ContextReadoutRow.h"
#include "settings/PowerContextTexts.h"
#include "settings/SettingsSection.h"

namespace torrivane {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// An empty optional equals neither level, so an unknown temperature gets the primary colour, as
// any other level does.
ThemeColor batteryColor(std::optional<BatteryTemperatureLevel> level) {
    if (level == BatteryTemperatureLevel::warm) {
        return Theme::Colors::systemYellow;
    }
    if (level == BatteryTemperatureLevel::high) {
        return Theme::Colors::systemOrange;
    }
    return ThemeColor::primary();
}

} // namespace

std::string InfoSettingsTab::processorText(const MacHardwareProfile& profile) {
    std::string architecture = profile.architecture;
    if (architecture == "arm64") {
        architecture = "ARM";
    } else {
        // std::toupper is undefined for negative values other than EOF, hence the unsigned char
        // parameter.
        std::transform(architecture.begin(), architecture.end(), architecture.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
    }
    const std::string chip = profile.chipName();
    // The chip name "Unknown" marks a missing chip. "M3" with "arm64" gives "M3 ARM", while
    // "Unknown" with "x86_64" gives "X86_64".
    return chip == "Unknown" ? architecture : chip + " " + architecture;
}

std::string InfoSettingsTab::displaysText(const DisplayContextSnapshot& displays) {
    const std::string unavailable = "Display data unavailable";
    if (!displays.isAvailable()) {
        return unavailable;
    }
    std::vector<std::string> parts;
    // Built-in displays are not counted in the text, only mentioned, whereas two or more external
    // ones show their number.
    if (displays.builtInDisplayCount() >= 1) {
        parts.emplace_back("Built-in display");
    }
    if (displays.externalDisplayCount() == 1) {
        parts.emplace_back("External display");
    } else if (displays.externalDisplayCount() >= 2) {
        parts.push_back(std::to_string(displays.externalDisplayCount()) + " external displays");
    }
    // Data can be available and still report no display of either kind; that reads the same as no
    // data.
    if (parts.empty()) {
        return unavailable;
    }
    std::string text = parts.front();
    // The separator goes before each part but the first, so a single part stands alone.
    for (std::size_t index = 1; index < parts.size(); ++index) {
        text += " + " + parts[index];
    }
    return text;
}

std::string InfoSettingsTab::clamshellText(const DisplayContextSnapshot& displays) {
    return displays.isClamshellLikely() ? "Likely" : "Not detected";
}

InfoSettingsTab::InfoSettingsTab(AppModel& model, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 16, 24, 16);
    stack->setSpacing(16);

    auto* section = new SettingsSection(QStringLiteral("Context"), "display.2", 12);
    processor = new ContextReadoutRow(QStringLiteral("Processor"), "cpu");
    displays = new ContextReadoutRow(QStringLiteral("Displays"), "display");
    clamshell = new ContextReadoutRow(QStringLiteral("Clamshell"), "laptopcomputer");
    power = new ContextReadoutRow(QStringLiteral("Power"), "powerplug");
    battery = new ContextSegmentedReadoutRow(QStringLiteral("Battery"), "battery.100percent",
                                             QString::fromUtf8(batteryHelpText));
    // The element type is spelled out because the rows are of two different classes.
    for (QWidget* row : std::initializer_list<QWidget*>{processor, displays, clamshell, power, battery}) {
        section->addContent(row);
    }
    stack->addWidget(section);
    stack->addStretch(1);
    setWidget(page);

    // The signals report changes, so the values the model already holds are shown here first;
    // otherwise the rows would stay empty until the next change.
    showProfile(model.hardwareProfile());
    showContext(model.systemContextSnapshot());
    connect(&model, &AppModel::hardwareProfileChanged, this, &InfoSettingsTab::showProfile);
    connect(&model, &AppModel::systemContextSnapshotChanged, this, &InfoSettingsTab::showContext);
}

void InfoSettingsTab::showProfile(const MacHardwareProfile& profile) {
    processor->setValue(qt(processorText(profile)), ThemeColor::primary());
}

void InfoSettingsTab::showContext(const SystemContextSnapshot& context) {
    displays->setValue(qt(displaysText(context.displays)), ThemeColor::primary());
    clamshell->setValue(qt(clamshellText(context.displays)), ThemeColor::primary());
    power->setValue(qt(powerSourceDescription(context.power)), ThemeColor::primary());
    QStringList segments;
    for (const auto& segment : batterySegments(context.power)) {
        segments.append(qt(segment));
    }
    // One colour covers all battery segments, so a warm battery colours the whole value and not
    // just its temperature. This also runs when the texts are unchanged, and setSegments then only
    // recolours.
    battery->setSegments(segments, batteryColor(context.power.batteryTemperatureLevel()));
}

} // namespace torrivane
