#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/ProcfsRunningApplications.h"
#include "support/TemporaryDirectory.h"

extern char** environ;

namespace torrivane {
namespace {

const std::filesystem::path fixture = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "running-applications";
constexpr std::int32_t fixtureOwnProcess = 2001;
constexpr std::uint32_t fixtureUser = 1000;

// Opens /dev/null in place of a process descriptor and records what would
// have been signalled; fixture ids never reach the kernel.
class RecordingSignaller final : public ProcessSignaller {
public:
    std::vector<std::int32_t> opened;
    std::vector<std::pair<std::int32_t, int>> sent;
    bool delivers = true;

    FileDescriptor open(std::int32_t processIdentifier) override {
        opened.push_back(processIdentifier);
        FileDescriptor descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        processOf[descriptor.get()] = processIdentifier;
        return descriptor;
    }
    bool send(const FileDescriptor& process, int signal) override {
        sent.emplace_back(processOf.at(process.get()), signal);
        return delivers;
    }

private:
    std::map<int, std::int32_t> processOf;
};

struct FixtureApplications {
    std::shared_ptr<RecordingSignaller> signaller = std::make_shared<RecordingSignaller>();
    ProcfsRunningApplications applications{
        std::make_shared<ProcfsProcessTable>(fixture, 100),
        std::make_shared<LinuxApplicationDirectory>(fixture, std::vector<std::string>{"/usr/share"},
                                                    std::vector<std::string>{"/usr/bin"}),
        signaller, fixtureOwnProcess, fixtureUser};
};

std::vector<std::int32_t> processIdentifiers(const RunningApplication& application) {
    std::vector<std::int32_t> identifiers;
    for (const auto& process : application.processes) {
        identifiers.push_back(process.processIdentifier);
    }
    return identifiers;
}

TEST(ProcfsRunningApplications, GroupsThisUsersProcessesByTheSamplersApplicationIdentity) {
    FixtureApplications fixtureApplications;
    const auto applications = fixtureApplications.applications.runningApplications();

    struct Expected {
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> bundlePath;
        std::int32_t processIdentifier;
        std::vector<std::int32_t> processes;
    };
    // Left out: the kernel thread (2), another user's Editor (2050), root's
    // notes service (2060) and the shell, which belongs to no application (2070).
    const std::vector<Expected> expected{
        // This program and a second copy of it: its own process stands for it
        // although the other one started earlier.
        {"app.torrivane.Torrivane", "/usr/share/applications/app.torrivane.Torrivane.desktop", 2001, {2001, 2002}},
        // An .app bundle with a nested helper application: one application,
        // the earliest started process first.
        {"com.example.editor", "/Applications/Editor.app", 2011, {2011, 2010, 2012}},
        // A bundle without an identifier is known by its path.
        {std::nullopt, "/Applications/Plain Tool.app", 2020, {2020}},
        // The desktop entry that starts the executable.
        {"org.example.Notes", "/usr/share/applications/org.example.Notes.desktop", 2030, {2030}},
        // A Flatpak id without an installed entry still names the application.
        {"org.example.Viewer", std::nullopt, 2040, {2040}},
    };
    ASSERT_EQ(applications.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(applications[index].bundleIdentifier, expected[index].bundleIdentifier);
        EXPECT_EQ(applications[index].bundlePath, expected[index].bundlePath);
        EXPECT_EQ(applications[index].processIdentifier, expected[index].processIdentifier);
        EXPECT_EQ(processIdentifiers(applications[index]), expected[index].processes);
    }
    // Start times are the table's: boot time plus the start ticks.
    EXPECT_EQ(applications[2].processes[0], (RunningProcess{2020, 1'700'000'014, 0, fixtureUser}));
}

TEST(ProcfsRunningApplications, SignalsEveryListedProcessButThisProgramThroughADescriptor) {
    FixtureApplications fixtureApplications;
    auto& [signaller, applications] = fixtureApplications;
    const auto listed = applications.runningApplications();

    EXPECT_TRUE(applications.terminate(listed[1]));
    EXPECT_EQ(signaller->sent,
              (std::vector<std::pair<std::int32_t, int>>{{2011, SIGTERM}, {2010, SIGTERM}, {2012, SIGTERM}}));

    signaller->sent.clear();
    signaller->opened.clear();
    EXPECT_TRUE(applications.forceTerminate(listed[0]));
    EXPECT_EQ(signaller->opened, std::vector<std::int32_t>{2002}); // never this program's own process
    EXPECT_EQ(signaller->sent, (std::vector<std::pair<std::int32_t, int>>{{2002, SIGKILL}}));

    signaller->delivers = false;
    EXPECT_FALSE(applications.terminate(listed[3])); // the kernel refused: not accepted
}

TEST(ProcfsRunningApplications, RefusesProcessesThatAreNoLongerTheListedOnes) {
    FixtureApplications fixtureApplications;
    auto& [signaller, applications] = fixtureApplications;
    const auto notes = applications.runningApplications()[3];
    ASSERT_EQ(notes.processIdentifier, 2030);

    struct Case {
        const char* name;
        RunningProcess process;
    };
    const RunningProcess listed = notes.processes[0];
    const Case cases[] = {
        {"the id now belongs to a process started later", {2030, listed.startSeconds + 1, 0, fixtureUser}},
        {"a start time within the same second differs", {2030, listed.startSeconds, 10, fixtureUser}},
        {"listed for another user", {2030, listed.startSeconds, 0, 1001}},
        {"root's process under the same id", {2060, 1'700'000'017, 0, fixtureUser}},
        {"another user's process", {2050, 1'700'000'010, 0, fixtureUser}},
        {"a start time that was never known", {2030, 0, 0, fixtureUser}},
        {"a process that has ended", {2099, 1'700'000'015, 0, fixtureUser}},
        {"the kernel's own thread", {2, 1'700'000'000, 10'000, fixtureUser}},
    };
    for (const auto& testCase : cases) {
        RunningApplication application = notes;
        application.processes = {testCase.process};
        EXPECT_FALSE(applications.forceTerminate(application)) << testCase.name;
    }
    EXPECT_TRUE(signaller->sent.empty());
}

// A copy of `sleep` inside an .app bundle of its own, so this run's child is
// the only process of that application on the machine.
class SleeperBundle {
public:
    SleeperBundle() {
        std::random_device device;
        identifier = "org.example.sleeper" + std::to_string(device());
        const auto contents = folder.path() / "Sleeper.app" / "Contents";
        folder.write("Sleeper.app/Contents/Info.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>CFBundleIdentifier</key><string>" +
                         identifier + "</string></dict></plist>\n");
        std::filesystem::create_directories(contents / "MacOS");
        executable = contents / "MacOS" / "sleeper";
        std::filesystem::copy_file("/bin/sleep", executable);
        std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    }

    // posix_spawn returns once the child runs the new program.
    pid_t start() const {
        pid_t child = 0;
        std::string program = executable.string();
        std::string duration = "300";
        char* arguments[] = {program.data(), duration.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
        return child;
    }

    testing::TemporaryDirectory folder;
    std::string identifier;
    std::filesystem::path executable;
};

// Ends and reaps the child should a check stop the test before it did.
struct ReapedAtExit {
    pid_t child;
    bool reaped = false;
    ~ReapedAtExit() {
        if (!reaped && child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
};

std::optional<RunningApplication> findApplication(const RunningApplications& applications,
                                                  const std::string& identifier) {
    for (auto& application : applications.runningApplications()) {
        if (application.bundleIdentifier == identifier) {
            return application;
        }
    }
    return std::nullopt;
}

TEST(ProcfsRunningApplications, FindsAndEndsAChildProgramOnThisMachine) {
    const SleeperBundle bundle;
    const pid_t child = bundle.start();
    ASSERT_GT(child, 0);
    ReapedAtExit guard{child};
    const auto ownProcess = static_cast<std::int32_t>(::getpid());
    const auto user = static_cast<std::uint32_t>(::getuid());
    const auto table = std::make_shared<ProcfsProcessTable>();
    const auto directory = std::make_shared<LinuxApplicationDirectory>();
    ProcfsRunningApplications applications(table, directory, std::make_shared<PidfdProcessSignaller>(), ownProcess,
                                           user);

    const auto found = findApplication(applications, bundle.identifier);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->processIdentifier, child);
    EXPECT_EQ(found->bundlePath, (bundle.folder.path() / "Sleeper.app").string());

    // A listed start time that is not the running process's: nothing is sent.
    RunningApplication stale = *found;
    stale.processes[0].startSeconds -= 1;
    EXPECT_FALSE(applications.forceTerminate(stale));
    // Seen as this program's own process: nothing is sent either.
    ProcfsRunningApplications asIfOwn(table, directory, std::make_shared<PidfdProcessSignaller>(), child, user);
    EXPECT_FALSE(asIfOwn.forceTerminate(*found));
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child must still run";

    EXPECT_TRUE(applications.terminate(*found));
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    guard.reaped = true;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    // The process has ended: the request reaches nothing.
    EXPECT_FALSE(applications.terminate(*found));
    EXPECT_FALSE(findApplication(applications, bundle.identifier));
}

} // namespace
} // namespace torrivane
