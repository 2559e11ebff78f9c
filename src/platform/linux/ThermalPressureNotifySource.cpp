#include "platform/linux/ThermalPressureNotifySource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "platform/linux/ThermalZones.h"

namespace torrivane {

namespace {

constexpr std::string_view coolingFolder = "sys/class/thermal";
constexpr std::string_view cpuFolder = "sys/devices/system/cpu";
constexpr std::string_view throttleCountSuffix = "_throttle_count";
constexpr std::string_view cpufreqFolder = "sys/devices/system/cpu/cpufreq";
constexpr std::string_view firmwareThrottled = "sys/devices/platform/soc/soc:firmware/get_throttled";
constexpr std::string_view procStat = "proc/stat";
// /proc/stat carries a long "intr" line; large machines reach a few hundred kB.
constexpr std::size_t maximumProcStatBytes = 4 * 1024 * 1024;

// cpufreq drivers whose scaling_cur_freq is the clock the hardware reports
// back rather than the one last asked for. Only there does a low clock show
// that the chip holds itself back: apple-cpufreq reads the cluster's
// performance state, which the SMC firmware lowers on its own.
constexpr std::array<std::string_view, 1> hardwareClockDrivers{"apple-cpufreq"};

// A CPU must have run this many ticks (a tenth of a second at the usual 100
// per second) between two reads before its busy share says anything.
constexpr std::uint64_t minimumTicks = 10;

// "0 1 2 3" as affected_cpus and related_cpus list them.
std::vector<std::int64_t> cpuNumbers(std::string_view text) {
    std::vector<std::int64_t> cpus;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        const auto end = std::min(text.find_first_of(" \t\n"), text.size());
        const auto number = FileSystemRoot::parseDecimal<std::int64_t>(text.substr(0, end));
        if (!number || *number < 0) {
            return {};
        }
        cpus.push_back(*number);
        text.remove_prefix(end);
    }
    return cpus;
}

std::optional<std::uint64_t> parseHexFlags(std::string_view text) {
    text = FileSystemRoot::trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "cpu0", "cpu17"; not "cpufreq" or "cpuidle".
bool isCpuFolderName(std::string_view name) {
    if (name.size() <= 3 || !name.starts_with("cpu") || name[3] < '0' || name[3] > '9') {
        return false;
    }
    return FileSystemRoot::parseInteger(name.substr(3)).has_value();
}

// Some CPU of a policy has run, but fewer ticks than tell anything, since
// the earlier read.
bool isTooSoonToTell(const std::vector<HardwareClockPolicy>& policies, const std::map<std::int64_t, CPUTicks>& previous,
                     const std::map<std::int64_t, CPUTicks>& current) {
    return std::any_of(policies.begin(), policies.end(), [&](const HardwareClockPolicy& policy) {
        return std::any_of(policy.cpus.begin(), policy.cpus.end(), [&](std::int64_t cpu) {
            const auto before = previous.find(cpu);
            const auto now = current.find(cpu);
            return before != previous.end() && now != current.end() && now->second.total >= before->second.total &&
                   now->second.total - before->second.total < minimumTicks;
        });
    });
}

} // namespace

ThermalPressureNotifySource::ThermalPressureNotifySource(std::filesystem::path root)
    : root_(std::move(root)), zones_(root_) {}

bool ThermalPressureNotifySource::isPassiveCoolingDeviceType(std::string_view type) {
    // Devices that slow the chip down: ACPI processor throttling, cpufreq and
    // devfreq (GPU) cooling, forced idle. Fans ("Fan") and backlights ("LCD")
    // are cooling devices too, but running them costs no performance.
    // The kernel registers these exact names ("cpufreq-cpu0", "thermal-devfreq-0").
    if (type == "Processor") {
        return true;
    }
    constexpr std::array<std::string_view, 7> prefixes{
        "cpufreq", "thermal-cpufreq", "devfreq", "thermal-devfreq", "intel_powerclamp", "idle-", "thermal-idle",
    };
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return type.starts_with(prefix); });
}

void ThermalPressureNotifySource::readCoolingDevices(const std::vector<FolderEntry>& thermalFolder,
                                                     ThermalPressureSignals& signals) const {
    std::vector<FolderEntry> entries;
    for (const auto& entry : thermalFolder) {
        if (std::string_view(entry.name).starts_with("cooling_device")) {
            entries.push_back(entry);
        }
    }
    if (coolingEntries_ != entries) {
        coolingEntries_ = entries;
        passiveCoolingDevices_.clear();
        std::vector<std::string> names;
        for (const auto& entry : entries) {
            names.push_back(entry.name);
        }
        for (const auto& name : FileSystemRoot::numbered(std::move(names), "cooling_device")) {
            const std::string folder = std::string(coolingFolder) + "/" + name;
            const auto type = root_.readLine(folder + "/type");
            if (!type) {
                coolingEntries_.reset(); // looked at again next time
                continue;
            }
            if (isPassiveCoolingDeviceType(*type)) {
                passiveCoolingDevices_.push_back(
                    {root_.resolve(folder + "/max_state"), root_.resolve(folder + "/cur_state")});
            }
        }
    }
    for (const auto& device : passiveCoolingDevices_) {
        const auto maximum = FileSystemRoot::readResolvedInteger(device.maximum);
        if (!maximum || *maximum <= 0) {
            continue;
        }
        // intel_powerclamp reports -1 while idle; a negative, unreadable or
        // out-of-range current state is no cooling.
        const auto current = FileSystemRoot::readResolvedInteger(device.current);
        const bool usable = current && *current >= 0 && *current <= *maximum;
        signals.passiveCoolingDevices.push_back({usable ? *current : 0, *maximum});
    }
}

std::vector<ThermalPressureNotifySource::ThrottleCounterFile>
ThermalPressureNotifySource::throttleCounterFiles(const std::string& cpu) const {
    std::vector<ThrottleCounterFile> files;
    const std::string folder = std::string(cpuFolder) + "/" + cpu + "/thermal_throttle";
    for (const auto& file : root_.list(folder)) {
        if (std::string_view(file).ends_with(throttleCountSuffix)) {
            files.push_back({cpu + "/" + file, root_.resolve(folder + "/" + file)});
        }
    }
    return files;
}

void ThermalPressureNotifySource::readThrottleCounts(ThermalPressureSignals& signals) const {
    // A CPU taken offline loses its thermal_throttle folder and gets it back
    // when it comes online, under the same names.
    auto entries = root_.listEntries(cpuFolder);
    if (cpuEntries_ != entries) {
        cpuEntries_ = std::move(entries);
        throttleCounters_.clear();
        cpusWithoutCounters_.clear();
        for (const auto& entry : *cpuEntries_) {
            if (!isCpuFolderName(entry.name)) {
                continue;
            }
            auto files = throttleCounterFiles(entry.name);
            if (files.empty()) {
                cpusWithoutCounters_.push_back(entry.name);
            }
            throttleCounters_.insert(throttleCounters_.end(), std::make_move_iterator(files.begin()),
                                     std::make_move_iterator(files.end()));
        }
        // A machine without the counters has none on any CPU.
        if (throttleCounters_.empty()) {
            cpusWithoutCounters_.clear();
        }
    }
    const auto add = [&](const ThrottleCounterFile& file) {
        const auto count = FileSystemRoot::readResolvedInteger(file.path);
        if (count && *count >= 0) {
            signals.throttleCounts.emplace(file.key, static_cast<std::uint64_t>(*count));
        }
    };
    for (const auto& file : throttleCounters_) {
        add(file);
    }
    bool cameOnline = false;
    for (const auto& cpu : cpusWithoutCounters_) {
        const auto files = throttleCounterFiles(cpu);
        std::for_each(files.begin(), files.end(), add);
        cameOnline = cameOnline || !files.empty();
    }
    if (cameOnline) {
        cpuEntries_.reset(); // its counters join the others at the next read
    }
}

ThermalPressureSignals ThermalPressureNotifySource::readSignals() const {
    std::lock_guard lock(layoutMutex_);
    ThermalPressureSignals signals;
    // One listing of the thermal folder serves the cooling devices and the zones.
    const auto thermalFolder = root_.listEntries(coolingFolder);
    readCoolingDevices(thermalFolder, signals);
    readThrottleCounts(signals);
    for (const auto& zone : zones_.read(thermalFolder, ThermalTripSelection::critical)) {
        signals.hasCriticalTrip = signals.hasCriticalTrip || hasCriticalTrip(zone);
        signals.criticalTripReached = signals.criticalTripReached || hasReachedCriticalTrip(zone);
    }
    // The clock only counts where nothing else reports; elsewhere its
    // policies are not even read.
    const bool clockCanCount = signals.passiveCoolingDevices.empty() && signals.throttleCounts.empty();
    for (const auto& policy :
         clockCanCount ? root_.listNumbered(cpufreqFolder, "policy") : std::vector<std::string>{}) {
        const std::string folder = std::string(cpufreqFolder) + "/" + policy + "/";
        const auto driver = root_.readLine(folder + "scaling_driver");
        if (!driver || std::find(hardwareClockDrivers.begin(), hardwareClockDrivers.end(), *driver) ==
                           hardwareClockDrivers.end()) {
            continue;
        }
        auto cpus = cpuNumbers(root_.readLine(folder + "affected_cpus").value_or(""));
        if (cpus.empty()) {
            cpus = cpuNumbers(root_.readLine(folder + "related_cpus").value_or(""));
        }
        const auto current = root_.readInteger(folder + "scaling_cur_freq");
        const auto maximum = root_.readInteger(folder + "cpuinfo_max_freq");
        if (!cpus.empty() && current && maximum && *current > 0 && *maximum > 0) {
            signals.hardwareClockPolicies.push_back({std::move(cpus), *current, *maximum});
        }
    }
    if (signals.usesClock()) {
        if (const auto text = root_.readText(procStat, maximumProcStatBytes)) {
            signals.cpuTicks = parseCPUTicks(*text);
        }
    }
    if (const auto flags = root_.readLine(firmwareThrottled)) {
        signals.firmwareThrottleFlags = parseHexFlags(*flags);
    }
    return signals;
}

std::map<std::int64_t, CPUTicks> ThermalPressureNotifySource::parseCPUTicks(std::string_view text) {
    std::map<std::int64_t, CPUTicks> ticks;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // "cpu0 ..." to "cpuN ..."; the "cpu " total line and the others are not.
        if (line.size() < 4 || !line.starts_with("cpu") || line[3] < '0' || line[3] > '9') {
            continue;
        }
        const auto space = line.find(' ');
        if (space == std::string_view::npos) {
            continue;
        }
        const auto number = FileSystemRoot::parseDecimal<std::int64_t>(line.substr(3, space - 3));
        const auto load = ProcStatHostCPUStatistics::parseTicks(line.substr(space + 1));
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
        if (!number || !load || __builtin_add_overflow(load->user, load->nice, &busy) ||
            __builtin_add_overflow(busy, load->system, &busy) || __builtin_add_overflow(busy, load->idle, &total)) {
            continue;
        }
        ticks[*number] = {busy, total};
    }
    return ticks;
}

std::optional<std::uint64_t>
ThermalPressureNotifySource::clockThrottleState(const std::vector<HardwareClockPolicy>& policies,
                                                const std::map<std::int64_t, CPUTicks>& previous,
                                                const std::map<std::int64_t, CPUTicks>& current) {
    // How far below its highest clock a busy cluster runs, as raw states:
    // - A busy CPU makes the governor ask for the cluster's highest clock
    //   (schedutil adds a quarter on top of the load, so from 80 % busy on it
    //   asks for the top), and the cluster runs all its CPUs at the clock of
    //   the busiest one. Busy here is 90 % of the time or more.
    // - 90 % of the highest clock or more is no throttling: with every core
    //   busy the chip's own all-core clock sits a few steps below the
    //   single-core top (2988 of 3204 MHz on the M1), and power management
    //   moves within those steps all the time.
    // - 70 % to 90 % is 1: the firmware trims a few steps; work is slower
    //   but the machine is far from its limit.
    // - 50 % to 70 % is 2: a third or more of the speed is gone, what a
    //   fanless Air reaches after minutes of sustained load.
    // - Below half is 3: the firmware fights to keep the chip within its
    //   limits and cannot do so at any useful speed.
    // An idle or lightly loaded cluster runs slowly by choice: never pressure.
    std::optional<std::uint64_t> state;
    for (const auto& policy : policies) {
        if (policy.maximumKHz <= 0 || policy.currentKHz <= 0) {
            continue;
        }
        std::optional<double> busiest;
        for (const auto cpu : policy.cpus) {
            const auto before = previous.find(cpu);
            const auto now = current.find(cpu);
            if (before == previous.end() || now == current.end() || now->second.total < before->second.total ||
                now->second.busy < before->second.busy) {
                continue; // a CPU that came online since, or counters that restarted
            }
            const std::uint64_t total = now->second.total - before->second.total;
            const std::uint64_t busy = now->second.busy - before->second.busy;
            if (total < minimumTicks || busy > total) {
                continue;
            }
            const double share = static_cast<double>(busy) / static_cast<double>(total);
            busiest = std::max(busiest.value_or(0.0), share);
        }
        if (!busiest) {
            continue;
        }
        std::uint64_t policyState = 0;
        if (*busiest >= 0.9) {
            const double ratio = static_cast<double>(policy.currentKHz) / static_cast<double>(policy.maximumKHz);
            policyState = ratio >= 0.9 ? 0 : ratio >= 0.7 ? 1 : ratio >= 0.5 ? 2 : 3;
        }
        state = std::max(state.value_or(0), policyState);
    }
    return state;
}

std::uint64_t ThermalPressureNotifySource::firmwareThrottleState(std::uint64_t flags) {
    // Bit 0 under-voltage now, bit 1 ARM clock capped now, bit 2 throttled
    // now, bit 3 soft temperature limit now; bits 16-19 are the same since
    // boot and say nothing of this moment.
    const bool underVoltage = (flags & 0x1) != 0;
    const bool throttled = (flags & 0x4) != 0;
    const bool softLimit = (flags & 0x8) != 0;
    // Throttling is the firmware's answer to heat at its hard limit, and
    // also to a weak supply: with under-voltage and no soft temperature
    // limit (which always comes first when heat is the cause) it is the
    // supply, not heat.
    if (throttled && (softLimit || !underVoltage)) {
        return 2;
    }
    // The soft limit lowers the highest clock before the hard limit is
    // reached: the chip has started to hold itself back.
    return softLimit ? 1 : 0;
}

std::uint64_t ThermalPressureNotifySource::rawState(const ThermalPressureSignals& signals, bool newThrottleEvents,
                                                    std::uint64_t clockState) {
    // The raw states, from the worst down:
    // 4  a zone at or above its critical trip: the kernel powers off there,
    //    so nothing is beyond it.
    // 3  a passive cooling device at its full range: the chip is held as far
    //    down as the device can take it; more heat can no longer be answered.
    // 2  a device at half its range or more: throttling that costs real speed.
    // 1  a device cooling below half of its range, or throttle events counted
    //    since the previous read: the chip has started to hold itself back.
    //    The counters catch short bursts that no cooling device shows.
    // 0  no device cooling and no new throttle events.
    // A busy cluster held below its highest clock (`clockThrottleState`) and
    // the Raspberry Pi firmware's flags (`firmwareThrottleState`) count as
    // their own functions say.
    if (signals.criticalTripReached) {
        return 4;
    }
    std::uint64_t state = std::max<std::uint64_t>(newThrottleEvents ? 1 : 0, std::min<std::uint64_t>(clockState, 3));
    if (signals.firmwareThrottleFlags) {
        state = std::max(state, firmwareThrottleState(*signals.firmwareThrottleFlags));
    }
    for (const auto& device : signals.passiveCoolingDevices) {
        if (device.maximum <= 0 || device.current <= 0 || device.current > device.maximum) {
            continue;
        }
        // current >= maximum / 2, without doubling a value read from outside.
        const std::uint64_t deviceState = device.current == device.maximum                    ? 3
                                          : device.current >= device.maximum - device.current ? 2
                                                                                              : 1;
        state = std::max(state, deviceState);
    }
    return state;
}

bool ThermalPressureNotifySource::hasNewThrottleEvents(const std::map<std::string, std::uint64_t>& previous,
                                                       const std::map<std::string, std::uint64_t>& current) {
    return std::any_of(current.begin(), current.end(), [&](const auto& entry) {
        const auto before = previous.find(entry.first);
        return before != previous.end() && entry.second > before->second;
    });
}

std::optional<std::int32_t> ThermalPressureNotifySource::registerCheck(std::string_view key) {
    if (key != thermalPressureNotificationKey) {
        return std::nullopt;
    }
    const auto signals = readSignals();
    if (!signals.hasAnySource()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (nextToken_ == std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    const std::int32_t token = nextToken_++;
    tokens_[token] = {signals.throttleCounts, signals.cpuTicks, 0};
    return token;
}

std::optional<std::uint64_t> ThermalPressureNotifySource::getState(std::int32_t token) {
    std::lock_guard lock(mutex_);
    const auto registration = tokens_.find(token);
    if (registration == tokens_.end()) {
        return std::nullopt;
    }
    auto signals = readSignals();
    if (!signals.hasAnySource()) {
        // Everything that reported pressure is gone: say so rather than
        // claiming the machine is cool.
        return std::nullopt;
    }
    TokenState& remembered = registration->second;
    const bool newEvents = hasNewThrottleEvents(remembered.throttleCounts, signals.throttleCounts);
    remembered.throttleCounts = std::move(signals.throttleCounts);
    if (!signals.usesClock() || signals.cpuTicks.empty()) {
        remembered.clockState = 0;
        remembered.cpuTicks.clear();
    } else if (const auto clock =
                   clockThrottleState(signals.hardwareClockPolicies, remembered.cpuTicks, signals.cpuTicks)) {
        remembered.clockState = *clock;
        remembered.cpuTicks = std::move(signals.cpuTicks);
    } else if (!isTooSoonToTell(signals.hardwareClockPolicies, remembered.cpuTicks, signals.cpuTicks)) {
        // Nothing to compare with (the first read, CPUs that came online,
        // counters that started again): start over from these ticks.
        remembered.clockState = 0;
        remembered.cpuTicks = std::move(signals.cpuTicks);
    }
    // Reads closer together than the ticks can tell keep the earlier ticks
    // and the state they gave, so a quick read neither invents nor hides load.
    return rawState(signals, newEvents, remembered.clockState);
}

void ThermalPressureNotifySource::cancel(std::int32_t token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
}

} // namespace torrivane
