#include <fcntl.h>
#include <linux/sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "sensing/SystemProcessCPUProvider.h"
#include "support/TemporaryDirectory.h"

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

// A child process that the test started, killed and reaped whatever happens.
struct Child {
    pid_t processIdentifier = -1;
    int input = -1; // the write end of the child's standard input
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (input >= 0) {
            ::close(input);
        }
        if (processIdentifier > 0) {
            ::kill(processIdentifier, SIGKILL);
            ::waitpid(processIdentifier, nullptr, 0);
        }
    }
};

// Checks `condition` up to 5000 times, a millisecond apart.
template <typename Condition> bool eventually(Condition condition) {
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string procText(pid_t processIdentifier, const char* file) {
    std::ifstream stream("/proc/" + std::to_string(processIdentifier) + "/" + file);
    std::string text;
    std::getline(stream, text);
    return text;
}

std::string executableLink(pid_t processIdentifier) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(processIdentifier) + "/exe", error);
    return error ? std::string() : target.string();
}

// What a sweep of `provider` reads of one process.
std::optional<ProcessCPUReading> sweptReading(SystemProcessCPUProvider& provider, pid_t processIdentifier) {
    for (auto& reading : provider.readings(currentDate())) {
        if (reading.processIdentifier == processIdentifier) {
            return std::move(reading);
        }
    }
    return std::nullopt;
}

// A wrapper script that ends in `exec` of a program with its own name (as
// many browsers are started): the sampler must follow it to the program.
TEST(SystemProcessCPUProviderOnThisMachine, FollowsAWrapperScriptIntoTheProgramItRuns) {
    if (!std::filesystem::exists("/proc/self/stat") || !std::filesystem::exists("/bin/sh") ||
        !std::filesystem::exists("/bin/sleep")) {
        GTEST_SKIP() << "needs procfs, /bin/sh and /bin/sleep";
    }
    testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "lib");
    const auto program = folder.path() / "lib" / "tvwrapped";
    std::filesystem::copy_file("/bin/sleep", program);
    const auto script = folder.write("bin/tvwrapped", "#!/bin/sh\nread go\nexec \"" + program.string() + "\" 300\n");
    for (const auto& file : {program, script}) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    Child child;
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
    child.input = pipe[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    const std::string scriptPath = script.string();
    char* arguments[] = {const_cast<char*>(scriptPath.c_str()), nullptr};
    const int spawned =
        ::posix_spawn(&child.processIdentifier, scriptPath.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    if (spawned == EACCES || spawned == EPERM) {
        GTEST_SKIP() << "the temporary folder does not allow running programs";
    }
    ASSERT_EQ(spawned, 0);
    const pid_t processIdentifier = child.processIdentifier;

    SystemProcessCPUProvider provider(std::make_shared<ProcfsProcessTable>(),
                                      std::make_shared<LinuxApplicationDirectory>());
    auto readingOfChild = [&] { return sweptReading(provider, processIdentifier); };

    // The shell runs the script and waits for its input.
    const std::string shell = std::filesystem::canonical("/bin/sh").string();
    ASSERT_TRUE(eventually([&] {
        return procText(processIdentifier, "comm") == "tvwrapped" && executableLink(processIdentifier) == shell;
    })) << "the script did not start";
    const auto before = readingOfChild();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, "tvwrapped");
    EXPECT_EQ(before->executablePath, shell);

    // Same process, start time and short name; another program.
    ASSERT_EQ(::write(child.input, "go\n", 3), 3);
    const std::string programPath = std::filesystem::canonical(program).string();
    ASSERT_TRUE(eventually([&] { return executableLink(processIdentifier) == programPath; }))
        << "the script did not run its program";
    const auto after = readingOfChild();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->startedAt, before->startedAt);
    EXPECT_EQ(after->name, "tvwrapped");
    EXPECT_EQ(after->executablePath, programPath) << "still tied to the shell that ran the script";
}

// Starts `program` (with one argument) as a new process with the id
// `processIdentifier`; -1 where ids cannot be chosen (no privilege, an old
// kernel) or this one is taken.
pid_t spawnWithIdentifier(pid_t processIdentifier, const std::string& program, const char* argument) {
    std::array<char*, 3> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    pid_t wanted = processIdentifier;
    clone_args request{};
    request.exit_signal = SIGCHLD;
    request.set_tid = reinterpret_cast<std::uint64_t>(&wanted);
    request.set_tid_size = 1;
    const long child = ::syscall(SYS_clone3, &request, sizeof request);
    if (child == 0) {
        ::execve(program.c_str(), arguments.data(), environ);
        ::_exit(127);
    }
    return static_cast<pid_t>(child);
}

// The sweep keeps each process's stat open; once the process has ended, a
// new process given its id must be read as itself.
TEST(SystemProcessCPUProviderOnThisMachine, TellsAProcessFromTheOneThatIsGivenItsIdLater) {
    if (!std::filesystem::exists("/proc/self/stat") || !std::filesystem::exists("/bin/sleep")) {
        GTEST_SKIP() << "needs procfs and /bin/sleep";
    }
    testing::TemporaryDirectory folder;
    for (const char* name : {"tvfirst", "tvsecond"}) {
        std::filesystem::copy_file("/bin/sleep", folder.path() / name);
        std::filesystem::permissions(folder.path() / name, std::filesystem::perms::owner_all);
    }
    const std::string firstProgram = std::filesystem::canonical(folder.path() / "tvfirst").string();
    const std::string secondProgram = std::filesystem::canonical(folder.path() / "tvsecond").string();

    Child first;
    char* arguments[] = {const_cast<char*>(firstProgram.c_str()), const_cast<char*>("300"), nullptr};
    const int spawned =
        ::posix_spawn(&first.processIdentifier, firstProgram.c_str(), nullptr, nullptr, arguments, environ);
    if (spawned == EACCES || spawned == EPERM) {
        GTEST_SKIP() << "the temporary folder does not allow running programs";
    }
    ASSERT_EQ(spawned, 0);
    const pid_t processIdentifier = first.processIdentifier;
    ASSERT_TRUE(eventually([&] { return procText(processIdentifier, "comm") == "tvfirst"; }));

    SystemProcessCPUProvider provider(std::make_shared<ProcfsProcessTable>(),
                                      std::make_shared<LinuxApplicationDirectory>());
    auto readingOf = [&] { return sweptReading(provider, processIdentifier); };
    provider.readings(currentDate());
    const auto before = readingOf(); // from the file kept since the sweep before
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, "tvfirst");

    ::kill(processIdentifier, SIGKILL);
    ::waitpid(processIdentifier, nullptr, 0);
    first.processIdentifier = -1;
    Child second;
    second.processIdentifier = spawnWithIdentifier(processIdentifier, secondProgram, "300");
    if (second.processIdentifier < 0) {
        GTEST_SKIP() << "process ids cannot be chosen here";
    }
    ASSERT_EQ(second.processIdentifier, processIdentifier);
    ASSERT_TRUE(eventually([&] { return procText(processIdentifier, "comm") == "tvsecond"; }));
    const auto after = readingOf();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, "tvsecond");
    EXPECT_EQ(after->executablePath, secondProgram);
}

} // namespace
} // namespace torrivane
