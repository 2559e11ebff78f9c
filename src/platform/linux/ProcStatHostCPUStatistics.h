#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/HostCPUStatistics.h"
#include "platform/linux/ProcFile.h"

namespace torrivane {

// The machine's CPU ticks from the first "cpu" line of /proc/stat under a root.
class ProcStatHostCPUStatistics final : public HostCPUStatistics {
public:
    explicit ProcStatHostCPUStatistics(std::filesystem::path root = "/");

    std::optional<HostCPULoad> cpuLoad() const override;

    // The first line "cpu user nice system idle iowait irq softirq ...": user;
    // nice; system + irq + softirq; idle + iowait. Nothing when the line is
    // malformed or a sum would not fit in 64 bits.
    static std::optional<HostCPULoad> parse(std::string_view procStat);

    // The same for the numbers of any "cpu" line, after its name.
    static std::optional<HostCPULoad> parseTicks(std::string_view fields);

private:
    FileDescriptor proc_;
};

} // namespace torrivane
