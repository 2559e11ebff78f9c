#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "sensing/SystemProcessCPUProvider.h"

namespace torrivane {
namespace {

struct PsProcess {
    std::int32_t parentProcessIdentifier = 0;
    std::uint32_t userIdentifier = 0;
    std::string command;
};

// `ps -eo pid,ppid,uid,comm` without headers; the command is the rest of the line.
std::map<std::int32_t, PsProcess> runPs() {
    std::map<std::int32_t, PsProcess> processes;
    FILE* output = ::popen("ps -eo pid=,ppid=,uid=,comm= 2>/dev/null", "r");
    if (output == nullptr) {
        return processes;
    }
    std::string text;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, output)) {
        text.append(buffer, count);
    }
    ::pclose(output);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::int32_t processIdentifier = 0;
        PsProcess process;
        if (!(fields >> processIdentifier >> process.parentProcessIdentifier >> process.userIdentifier)) {
            continue;
        }
        std::getline(fields >> std::ws, process.command);
        constexpr std::string_view defunct = " <defunct>";
        if (process.command.ends_with(defunct)) {
            process.command.resize(process.command.size() - defunct.size());
        }
        processes.emplace(processIdentifier, std::move(process));
    }
    return processes;
}

std::map<std::int32_t, ProcessCPUReading> sample() {
    // A fresh provider each time, so nothing read the first time is reused.
    SystemProcessCPUProvider provider(std::make_shared<ProcfsProcessTable>(),
                                      std::make_shared<LinuxApplicationDirectory>());
    std::map<std::int32_t, ProcessCPUReading> result;
    for (auto& reading : provider.readings(currentDate())) {
        result.emplace(reading.processIdentifier, std::move(reading));
    }
    return result;
}

bool isPlainText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 - 1 && c < 0x7f; }) &&
           text.find('?') == std::string_view::npos;
}

// Processes start and end all the time on a shared machine: only processes
// that both saw and that lived through the whole comparison are compared.
TEST(SystemProcessCPUProviderOnThisMachine, AgreesWithPs) {
    if (!std::filesystem::exists("/proc/self/stat")) {
        GTEST_SKIP() << "no procfs";
    }
    const Date started = currentDate();
    const auto first = sample();
    const auto ps = runPs();
    const auto second = sample();
    ASSERT_FALSE(ps.empty()) << "ps gave nothing";
    ASSERT_FALSE(first.empty());

    std::size_t compared = 0;
    bool sawOurselves = false;
    for (const auto& [processIdentifier, before] : first) {
        const auto after = second.find(processIdentifier);
        if (after == second.end() || after->second.startedAt != before.startedAt) {
            continue; // ended during the test, or its id was reused
        }
        const auto listed = ps.find(processIdentifier);
        ASSERT_NE(listed, ps.end()) << "process " << processIdentifier << " (" << before.name
                                    << ") lived through the test but ps did not list it";
        if (after->second.parentProcessIdentifier == before.parentProcessIdentifier) {
            EXPECT_EQ(before.parentProcessIdentifier, listed->second.parentProcessIdentifier) << processIdentifier;
        }
        if (after->second.userIdentifier == before.userIdentifier) {
            EXPECT_EQ(before.userIdentifier, listed->second.userIdentifier) << processIdentifier;
        }
        const auto& command = listed->second.command;
        // Kernel workers (children of kthreadd, pid 2) rename themselves after
        // the work they run, so their names can differ from one read to the next.
        const bool kernelThread = processIdentifier == 2 || before.parentProcessIdentifier == 2;
        if (!kernelThread && after->second.name == before.name && isPlainText(command)) {
            // ps shows the kernel's name, cut to 15 bytes; ours may be the full one.
            EXPECT_TRUE(before.name == command || (command.size() == 15 && before.name.starts_with(command)))
                << processIdentifier << ": \"" << before.name << "\" against ps \"" << command << "\"";
        }
        sawOurselves = sawOurselves || processIdentifier == ::getpid();
        ++compared;
    }
    EXPECT_TRUE(sawOurselves) << "this test's own process was not compared";
    EXPECT_GT(compared, 1u);

    // A process ps listed that neither sample saw must have started after
    // the first sample; one that is still running and started well before it
    // was missed. Start times are whole-second boot time plus ticks: allow 2 s.
    const ProcfsProcessTable table;
    for (const auto& [processIdentifier, process] : ps) {
        if (first.contains(processIdentifier) || second.contains(processIdentifier)) {
            continue;
        }
        const auto task = table.taskInformation(processIdentifier);
        if (!task || task->startSeconds == 0) {
            continue; // ended since
        }
        EXPECT_GT(static_cast<double>(task->startSeconds) + 2.0, secondsSince1970(started))
            << "missed process " << processIdentifier << " (" << process.command << ")";
    }
}

} // namespace
} // namespace torrivane
