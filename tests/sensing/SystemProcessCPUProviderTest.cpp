/*
 * Checks how SystemProcessCPUProvider turns process-table entries into ProcessCPUReading values,
 * independently of what runs on the machine. The first tests call its static helpers with literal
 * values. The others drive whole sweeps, readings(), and single reads, reading(), over either a
 * proc tree on disk (the shared fixture or a temporary copy that a test rewrites) or
 * ScriptedProcessTable, which holds its entries in memory and counts link and name reads. The
 * provider carries what it derived from one call to the next, so in the caching tests the order of
 * edits and sweeps matters and the read counts run on through the test.
 */
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>

#include "platform/linux/LinuxApplicationDirectory.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "sensing/SystemProcessCPUProvider.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Shared by several tests, so it must stay unmodified: a test that needs to change a process
// copies the tree into a TemporaryDirectory first.
const std::filesystem::path fixture = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "process-table";

// Both the process table and the application directory get the same root, so paths such as
// /usr/share are looked up inside the tree and not on the host. The 100 is clock ticks per second,
// which makes one tick 10 ms whatever the host's own setting is; the expected CPU and start times
// below depend on it.
SystemProcessCPUProvider providerOver(const std::filesystem::path& root) {
    return SystemProcessCPUProvider(
        std::make_shared<ProcfsProcessTable>(root, 100),
        std::make_shared<LinuxApplicationDirectory>(root,
                                                    std::vector<std::string>{"/home/user/.local/share", "/usr/share",
                                                                             "/var/lib/flatpak/exports/share",
                                                                             "/var/lib/snapd/desktop"},
                                                    std::vector<std::string>{"/usr/local/bin", "/usr/bin"}));
}

// Copies the readings, so the caller's vector stays usable. If an id came twice, emplace would
// keep the first reading and drop the later one without a word; tests that care about the exact
// list compare the vector itself.
std::map<std::int32_t, ProcessCPUReading> byProcess(const std::vector<ProcessCPUReading>& readings) {
    std::map<std::int32_t, ProcessCPUReading> result;
    for (const auto& reading : readings) {
        result.emplace(reading.processIdentifier, reading);
    }
    return result;
}

TEST(SystemProcessCPUProvider, FindsTheEnclosingApplicationBundle) {
    // The outermost bundle wins, so a helper nested in Editor.app counts as Editor. The path is
    // normalised as text first: in /opt/x/../../Applications the two ".." cancel x and opt,
    // leaving /Applications. The suffix matches in either case (Viewer.APP) and must end a path
    // component, which is why "application" and ".apps" do not count.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/Applications/Editor.app/Contents/Frameworks/Editor Helper.app/Contents/MacOS/Editor Helper",
         "/Applications/Editor.app"},
        {"/Applications//Tools/./Viewer.APP/Contents/../Contents/MacOS/viewer", "/Applications/Tools/Viewer.APP"},
        {"/Applications/Foo.app", "/Applications/Foo.app"},
        {"/opt/x/../../Applications/Bar.app/Contents/MacOS/bar", "/Applications/Bar.app"},
        {"/usr/bin/ls", std::nullopt},
        {"/opt/application/bin/tool", std::nullopt},
        {"/opt/.apps/tool", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(SystemProcessCPUProvider::appBundleURL(path), expected) << path;
    }
    // The parent of the root is the root, so a leading "/.." disappears. A relative path has no
    // such floor: in a/../../b the first ".." cancels a, and the second has nothing left to cancel
    // and is kept.
    EXPECT_EQ(SystemProcessCPUProvider::standardizedPath("/../a//./b/"), "/a/b");
    EXPECT_EQ(SystemProcessCPUProvider::standardizedPath("a/../../b"), "../b");
}

TEST(SystemProcessCPUProvider, NamesBundlesByDisplayNameThenNameThenFolder) {
    EXPECT_EQ(SystemProcessCPUProvider::bundleDisplayName({"Shown", "Named", "id"}, "/A/Folder.app"), "Shown");
    EXPECT_EQ(SystemProcessCPUProvider::bundleDisplayName({std::nullopt, "Named", "id"}, "/A/Folder.app"), "Named");
    // With neither name set, the folder name is used, less its final .app; the earlier dot in
    // My.Tool stays.
    EXPECT_EQ(SystemProcessCPUProvider::bundleDisplayName({}, "/A/My.Tool.app"), "My.Tool");
}

TEST(SystemProcessCPUProvider, CleansNames) {
    // Control and format characters are stripped at both ends, while ordinary spaces there are
    // kept. Inside the name each control character becomes one space, so \r, \n and \x1b in a row
    // leave three. \xc2\x85 is a single control character in two bytes and leaves one. A byte that
    // is not valid UTF-8 becomes U+FFFD, written here as \xef\xbf\xbd.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"name\n", "name"},
        {"\t\x01 name \x7f", " name "},
        {"\xe2\x80\x8bname\xef\xbb\xbf", "name"}, // zero-width space and byte order mark are format characters
        {"caf\xe9", "caf\xef\xbf\xbd"},
        // Inner control characters would break a one-line row; inner format
        // characters (a joiner inside an emoji) belong to the name.
        {"a\nb", "a b"},
        {"tab\there\r\n\x1b[31mred", "tab here   [31mred"},
        {"c1\xc2\x85next\x7f.", "c1 next ."},
        {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
        {"\n\r\x1b", ""},
        {"", ""},
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(SystemProcessCPUProvider::processName(raw), expected) << raw;
    }
    // Stricter than processName: outer spaces go too, the length is capped at 128, and a text with
    // nothing left gives nullopt instead of an empty string. An invalid byte still counts as
    // content, because its replacement character remains.
    EXPECT_EQ(SystemProcessCPUProvider::desktopDisplayName("  Two\nLines\t"), "Two Lines");
    EXPECT_EQ(SystemProcessCPUProvider::desktopDisplayName(std::string(500, 'x')), std::string(128, 'x'));
    EXPECT_EQ(SystemProcessCPUProvider::desktopDisplayName("\xff"), "\xef\xbf\xbd");
    EXPECT_EQ(SystemProcessCPUProvider::desktopDisplayName(" \n "), std::nullopt);
}

TEST(SystemProcessCPUProvider, ConvertsTaskTimesAndStartTimes) {
    // User and system time are added before scaling: (20,000,000 + 4,000,000) * 125 / 3 =
    // 1,000,000,000.
    EXPECT_EQ(SystemProcessCPUProvider::cpuTimeNanoseconds(20'000'000, 4'000'000, {125, 3}), 1'000'000'000u);
    EXPECT_EQ(SystemProcessCPUProvider::cpuTimeNanoseconds(7, 5, {1, 1}), 12u);
    EXPECT_EQ(SystemProcessCPUProvider::cpuTimeNanoseconds(7, 5, {0, 0}), 12u) << "no timebase: as it is";
    // A product beyond 64 bits whose result still fits stays exact.
    EXPECT_EQ(SystemProcessCPUProvider::cpuTimeNanoseconds(std::numeric_limits<std::uint64_t>::max() / 2, 0, {2, 4}),
              std::numeric_limits<std::uint64_t>::max() / 4);
    // The sum itself exceeds 64 bits here. Wrapping round would give 0, a process that seems to
    // have used no time, so the result stays at the maximum instead.
    EXPECT_EQ(SystemProcessCPUProvider::cpuTimeNanoseconds(std::numeric_limits<std::uint64_t>::max(), 1, {125, 3}),
              std::numeric_limits<std::uint64_t>::max());
    // Zero seconds means the start is unknown, even when microseconds are given; otherwise the
    // process would seem to have started in 1970.
    EXPECT_EQ(SystemProcessCPUProvider::startDate(0, 500'000), std::nullopt);
    EXPECT_EQ(SystemProcessCPUProvider::startDate(1'700'000'123, 450'000), dateFromSecondsSince1970(1'700'000'123.45));
}

TEST(SystemProcessCPUProvider, ReadsTheFixtureProcessTable) {
    auto provider = providerOver(fixture);
    const auto at = dateFromSecondsSince1970(1'700'001'000.25);
    // The time passed in comes back as measuredAt on each reading, so one sweep carries one
    // timestamp and a test can choose it.
    const auto readings = provider.readings(at);
    std::vector<std::int32_t> identifiers;
    for (const auto& reading : readings) {
        identifiers.push_back(reading.processIdentifier);
        EXPECT_EQ(reading.measuredAt, at);
        EXPECT_FALSE(reading.name.empty());
    }
    // 1002 ended, 1008 has an absurd CPU time, 1009 no name.
    EXPECT_EQ(identifiers, (std::vector<std::int32_t>{1, 2, 120, 1000, 1001, 1003, 1004, 1005, 1006, 1007, 1010, 1011,
                                                      1012, 1013, 1014, 1015}));
    // Not const because the lookups below use operator[], which inserts an empty reading for a
    // missing id. The check of the identifier list above is what shows that these processes were
    // really read.
    auto processes = byProcess(readings);

    // A reference into the map, used again at the end of the test. It stays valid through the
    // later operator[] calls, since std::map does not move its elements.
    const auto& weird = processes[1000];
    EXPECT_EQ(weird.name, "we) ird name");
    EXPECT_EQ(weird.parentProcessIdentifier, 1);
    EXPECT_EQ(weird.userIdentifier, 1000u);
    EXPECT_FALSE(weird.isSystemProcess);
    // 200 ticks of user and system time together, at 10 ms a tick.
    EXPECT_EQ(weird.cumulativeCPUTimeNanoseconds, 2'000'000'000u);
    EXPECT_EQ(weird.startedAt, dateFromSecondsSince1970(1'700'000'123.45));
    EXPECT_EQ(weird.executablePath, "/usr/bin/weird");
    EXPECT_EQ(weird.appBundleIdentifier, std::nullopt);

    // Root and kernel threads are system processes; kernel threads have no executable.
    EXPECT_TRUE(processes[1].isSystemProcess);
    EXPECT_EQ(processes[1].name, "systemd");
    EXPECT_TRUE(processes[2].isSystemProcess);
    EXPECT_EQ(processes[2].executablePath, std::nullopt);
    EXPECT_EQ(processes[120].name, "kworker/0:1-events");
    EXPECT_EQ(processes[120].parentProcessIdentifier, 2);

    // This name and the next are longer than the 15 bytes Linux keeps as a program's short name,
    // so they show that the full name was found elsewhere.
    EXPECT_EQ(processes[1001].name, "thermal-monitor-daemon");
    EXPECT_EQ(processes[1014].name, "python-worker-pool");
    EXPECT_EQ(processes[1007].name, "caf\xef\xbf\xbd");
    EXPECT_EQ(processes[1013].executablePath, "/usr/bin/old-tool");

    // One expected row of application details. The three optionals are set together, or are all
    // empty for a process that belongs to no application.
    struct Application {
        std::int32_t processIdentifier;
        std::optional<std::string> path, identifier, displayName;
    };
    // For applications found through a desktop file, the identifier is that file's name without
    // .desktop. For bundles it is the bundle's own identifier, and the path is the bundle folder.
    for (const auto& expected : std::vector<Application>{
             {1005, "/Applications/Editor.app", "com.example.editor", "Editor"}, // the outer bundle of a helper
             {1015, "/Applications/Plain Tool.app", "com.example.plain", "Plain Tool"},
             {1003, "/var/lib/flatpak/exports/share/applications/org.example.Viewer.desktop", "org.example.Viewer",
              "Example Viewer"},
             {1010, "/var/lib/snapd/desktop/applications/notes_notes.desktop", "notes_notes", "Notes"},
             {1004, "/usr/share/applications/org.example.Editor.desktop", "org.example.Editor", "Example Editor"},
             {1006, std::nullopt, std::nullopt, std::nullopt},
             {1011, std::nullopt, std::nullopt, std::nullopt},
         }) {
        const auto& reading = processes[expected.processIdentifier];
        EXPECT_EQ(reading.appBundlePath, expected.path) << expected.processIdentifier;
        EXPECT_EQ(reading.appBundleIdentifier, expected.identifier) << expected.processIdentifier;
        EXPECT_EQ(reading.appDisplayName, expected.displayName) << expected.processIdentifier;
    }

    // A single read must agree with the sweep in all that the comparison of readings covers, and
    // must leave out the same ended process.
    EXPECT_EQ(provider.reading(1000, at), weird);
    EXPECT_EQ(provider.reading(1002, at), std::nullopt);
    // The raw list still holds the three ids that gave no reading: 16 readings plus 1002, 1008 and
    // 1009 make 19.
    EXPECT_EQ(provider.allProcessIdentifiers().size(), 19u);
    EXPECT_EQ(provider.machTimebase(), (ProcessTimebase{1, 1}));
}

// A process table whose processes a test sets, counting the costly reads.
class ScriptedProcessTable final : public ProcessTable {
public:
    // What the table answers for one id. The tests edit these fields between sweeps to play a
    // process that changes, while the provider holds the same table through a shared pointer.
    struct Process {
        ProcessTaskInformation task;
        std::string fullName;
        std::optional<std::string> executable;
    };
    std::map<std::int32_t, Process> processes;
    ProcessTimebase base{1, 1};
    // Mutable because the overrides that count are const. The counters are not reset, so expected
    // values are totals since the table was made.
    mutable int executableReads = 0;
    mutable int fullNameReads = 0;

    std::vector<std::int32_t> processIdentifiers() const override {
        std::vector<std::int32_t> identifiers{0, -3}; // never a process
        for (const auto& entry : processes) {
            identifiers.push_back(entry.first);
        }
        return identifiers;
    }
    // Not counted: the provider has to read this on each sweep to notice changes, and the tests
    // limit just the link and full-name reads. An id that is not in the map gives nullopt, as for
    // a process that has ended.
    std::optional<ProcessTaskInformation> taskInformation(std::int32_t processIdentifier) const override {
        const auto found = processes.find(processIdentifier);
        return found == processes.end() ? std::nullopt : std::optional(found->second.task);
    }
    // Also checks the order of calls: the provider must have read the executable path already and
    // must hand over that same value, so that name and path describe the same program.
    std::string fullName(std::int32_t processIdentifier, const ProcessTaskInformation&,
                         const std::optional<std::string>& executablePath) const override {
        ++fullNameReads;
        const auto found = processes.find(processIdentifier);
        EXPECT_EQ(executablePath, found == processes.end() ? std::nullopt : found->second.executable)
            << "the name is derived from the path just read";
        return found == processes.end() ? std::string() : found->second.fullName;
    }
    std::optional<std::string> executablePath(std::int32_t processIdentifier) const override {
        ++executableReads;
        const auto found = processes.find(processIdentifier);
        return found == processes.end() ? std::nullopt : found->second.executable;
    }
    ProcessTimebase timebase() const override { return base; }
};

// Builds an entry with an ordinary user and a fixed code range. Two calls with the same name,
// start time and user look like the same process to the provider, so a test that wants a change
// noticed must alter one of those or codeStart.
ProcessTaskInformation task(std::string shortName, std::uint64_t startSeconds, std::uint64_t userTime = 0,
                            std::uint32_t user = 501) {
    ProcessTaskInformation information;
    information.parentProcessIdentifier = 1;
    information.shortName = std::move(shortName);
    information.totalUserTime = userTime;
    information.startSeconds = startSeconds;
    information.userIdentifier = user;
    information.codeStart = 0x400000;
    information.codeEnd = 0x480000;
    return information;
}

TEST(SystemProcessCPUProvider, FallsBackToTheShortNameAndSkipsProcessesWithoutAName) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->processes[10] = {task("short", 100), "\n", std::nullopt};
    table->processes[11] = {task("\x01", 100), "", std::nullopt};
    table->processes[12] = {task("cut-short-name", 100, 24'000'000, 0), "full-long-name", "/usr/bin/full-long-name"};
    table->base = {125, 3};
    // The null application directory is allowed: readings still come, without application details.
    SystemProcessCPUProvider provider(table, nullptr);
    auto processes = byProcess(provider.readings(Date{}));
    // Checked before the lookups below, because operator[] would add a missing id and change the
    // size. Process 10's full name cleans to nothing, so its short name is used; process 11 has
    // neither and is left out.
    EXPECT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[10].name, "short");
    EXPECT_FALSE(processes[10].isSystemProcess);
    EXPECT_EQ(processes[12].name, "full-long-name");
    EXPECT_EQ(processes[12].executablePath, "/usr/bin/full-long-name");
    EXPECT_TRUE(processes[12].isSystemProcess) << "user 0";
    // 24,000,000 * 125 / 3, using the timebase set on the table above.
    EXPECT_EQ(processes[12].cumulativeCPUTimeNanoseconds, 1'000'000'000u);
}

TEST(SystemProcessCPUProvider, DerivesIdentityAgainOnlyWhenWhatDecidesItChanges) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->processes[10] = {task("worker", 100, 5), "", "/usr/bin/worker"};
    table->processes[11] = {task("other", 100), "", "/usr/bin/other"};
    SystemProcessCPUProvider provider(table, nullptr);
    provider.readings(Date{});
    EXPECT_EQ(table->executableReads, 2) << "one link read per process";
    EXPECT_EQ(table->fullNameReads, 2);

    // Only the CPU time changed: nothing is derived again.
    table->processes[10].task.totalUserTime = 9;
    table->processes[10].executable = "/usr/bin/elsewhere"; // would show if it were read again
    auto processes = byProcess(provider.readings(Date{}));
    // The count has not moved and the old path is still reported, so both come from what the first
    // sweep derived, while the CPU time is read anew.
    EXPECT_EQ(table->executableReads, 2);
    EXPECT_EQ(processes[10].cumulativeCPUTimeNanoseconds, 9u);
    EXPECT_EQ(processes[10].executablePath, "/usr/bin/worker");

    // It took user 0 (or dropped it): seen at once, and derived again.
    table->processes[10].task.userIdentifier = 0;
    processes = byProcess(provider.readings(Date{}));
    EXPECT_EQ(processes[10].userIdentifier, 0u);
    EXPECT_TRUE(processes[10].isSystemProcess);
    EXPECT_EQ(processes[10].executablePath, "/usr/bin/elsewhere");
    EXPECT_EQ(table->executableReads, 3);

    // It ran another program (exec) under the same short name.
    table->processes[10].task.codeStart = 0x5500000000;
    // The start time, user and short name are unchanged here; the moved code address is the one
    // sign that another program is running.
    table->processes[10].executable = "/opt/worker/worker";
    processes = byProcess(provider.readings(Date{}));
    EXPECT_EQ(processes[10].executablePath, "/opt/worker/worker");
    EXPECT_EQ(table->executableReads, 4);

    // The program changed its name.
    table->processes[10].task.shortName = "renamed";
    processes = byProcess(provider.readings(Date{}));
    EXPECT_EQ(processes[10].name, "renamed");
    EXPECT_EQ(table->executableReads, 5);

    // A new process under an old id, told apart by its start time.
    table->processes[11] = {task("other", 200), "", "/usr/bin/new"};
    processes = byProcess(provider.readings(Date{}));
    EXPECT_EQ(table->executableReads, 6);
    EXPECT_EQ(processes[11].executablePath, "/usr/bin/new");

    // An ended process is forgotten; its id coming back is read afresh.
    const auto ended = table->processes[11];
    // The entry comes back with the same start time, so nothing in it tells it from the old one.
    // The sweep made while it was absent is what drops the kept details; without that sweep the
    // count would stay at 6.
    table->processes.erase(11);
    provider.readings(Date{});
    table->processes[11] = ended;
    provider.readings(Date{});
    EXPECT_EQ(table->executableReads, 7);
    EXPECT_EQ(table->fullNameReads, table->executableReads);
}

TEST(SystemProcessCPUProvider, GivesAProcessOfTheSystemItsShortNameWithoutLookingFurther) {
    auto table = std::make_shared<ScriptedProcessTable>();
    auto kernelThread = task("kworker/0:1-events_unbound", 100, 0, 0);
    kernelThread.flags = ProcessTaskInformation::systemProcessFlag;
    table->processes[2] = {kernelThread, "never-read", "/never/read"};
    SystemProcessCPUProvider provider(table, nullptr);
    // The values "never-read" and "/never/read" would show up in the reading if the provider asked
    // for them, and the two counters at zero confirm that it did not ask.
    const auto processes = byProcess(provider.readings(Date{}));
    ASSERT_TRUE(processes.contains(2));
    EXPECT_EQ(processes.at(2).name, "kworker/0:1-events_unbound");
    EXPECT_EQ(processes.at(2).executablePath, std::nullopt);
    EXPECT_TRUE(processes.at(2).isSystemProcess);
    EXPECT_EQ(table->executableReads, 0);
    EXPECT_EQ(table->fullNameReads, 0);
}

TEST(SystemProcessCPUProvider, KeepsWhatAReadingOfOneProcessDerivedForTheNextSweep) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->processes[30] = {task("last", 100), "", "/usr/bin/last"};
    table->processes[10] = {task("first", 100), "", "/usr/bin/first"};
    SystemProcessCPUProvider provider(table, nullptr);
    provider.readings(Date{});
    ASSERT_EQ(table->executableReads, 2);

    // A process that started after the sweep, read alone between sweeps.
    table->processes[20] = {task("middle", 100), "", "/usr/bin/middle"};
    // A single read has to store its result in the right place among the swept ones: 20 falls
    // between 10 and 30, and the next sweep must find it there.
    const auto middle = provider.reading(20, Date{});
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->executablePath, "/usr/bin/middle");
    EXPECT_EQ(table->executableReads, 3);

    const auto readings = provider.readings(Date{});
    std::vector<std::int32_t> order;
    for (const auto& reading : readings) {
        order.push_back(reading.processIdentifier);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(table->executableReads, 3) << "nothing derived again";

    // It ends: the next sweep forgets it, and a process under its id is read afresh.
    table->processes.erase(20);
    EXPECT_EQ(provider.readings(Date{}).size(), 2u);
    // An absent process must be turned down before its link is read, or the final count of 4 would
    // be exceeded: three reads so far, plus one for the new process below.
    EXPECT_EQ(provider.reading(20, Date{}), std::nullopt);
    table->processes[20] = {task("middle", 100), "", "/opt/middle"};
    EXPECT_EQ(provider.reading(20, Date{})->executablePath, "/opt/middle");
    // Reuses what the single read just derived, so it adds nothing to the count.
    provider.readings(Date{});
    EXPECT_EQ(table->executableReads, 4);
}

TEST(SystemProcessCPUProvider, SeesAReusedProcessIdInAProcTree) {
    testing::TemporaryDirectory tree;
    // Links are copied as links because the exe entries stand for program paths inside the tree;
    // following them would look for those programs on the host.
    std::filesystem::copy(fixture, tree.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    auto provider = providerOver(tree.path());
    auto before = byProcess(provider.readings(Date{}));
    ASSERT_EQ(before[1004].appBundleIdentifier, "org.example.Editor");

    // Process 1004 ended and a new one with another program got its id.
    tree.write("proc/1004/stat", "1004 (cafe) S 1 1004 1004 0 -1 4194560 0 0 0 0 7 3 0 0 20 0 1 0 99999 1000 100\n");
    // create_symlink fails if the name already exists, so the old link has to go first.
    std::filesystem::remove(tree.path() / "proc/1004/exe");
    std::filesystem::create_symlink("/usr/bin/cafe", tree.path() / "proc/1004/exe");
    auto after = byProcess(provider.readings(Date{}));
    EXPECT_EQ(after[1004].name, "cafe");
    EXPECT_EQ(after[1004].executablePath, "/usr/bin/cafe");
    EXPECT_EQ(after[1004].appBundleIdentifier, std::nullopt);
    EXPECT_NE(after[1004].startedAt, before[1004].startedAt);
    // 7 user and 3 system ticks from the new stat line: 10 ticks of 10 ms are 100,000,000 ns.
    EXPECT_EQ(after[1004].cumulativeCPUTimeNanoseconds, 100'000'000u);

    // The process ends for good.
    std::filesystem::remove_all(tree.path() / "proc/1004");
    EXPECT_FALSE(byProcess(provider.readings(Date{})).contains(1004));
}

TEST(SystemProcessCPUProvider, SeesAnExecAndAChangeOfUserBetweenSweeps) {
    testing::TemporaryDirectory tree;
    std::filesystem::copy(fixture, tree.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    // One process, one start time, one short name throughout.
    auto becomes = [&tree](const char* executable, std::uint64_t codeStart, std::uint32_t user) {
        // The start time (800 ticks) and the name are fixed, so the provider has just the code
        // addresses and the user to go by. The two numbers after the large limit are the start and
        // end of the code.
        tree.write("proc/1004/stat", "1004 (editor) S 1 1004 1004 0 -1 4194560 10 0 0 0 40 10 0 0 20 0 1 0 800 "
                                     "1000000 100 18446744073709551615 " +
                                         std::to_string(codeStart) + " " + std::to_string(codeStart + 65536) +
                                         " 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
        std::filesystem::remove(tree.path() / "proc/1004/exe");
        std::filesystem::create_symlink(executable, tree.path() / "proc/1004/exe");
        const auto id = std::to_string(user);
        // The Uid line holds the real, effective, saved and file-system ids; giving them the same
        // value makes the result independent of which one is read.
        tree.write("proc/1004/status", "Name:\teditor\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n");
    };
    auto provider = providerOver(tree.path());

    // A wrapper script started as root, named like the program it will run.
    becomes("/usr/bin/bash", 4096, 0);
    // Copies the reading out of the temporary map, which is gone at the end of the statement.
    auto process = byProcess(provider.readings(Date{}))[1004];
    EXPECT_EQ(process.executablePath, "/usr/bin/bash");
    EXPECT_EQ(process.appBundleIdentifier, std::nullopt);
    EXPECT_TRUE(process.isSystemProcess);

    // It dropped to the user and ran the program itself: other code addresses.
    becomes("/opt/editor/bin/editor", 93'000'000'000'000, 1000);
    // Had the provider kept the details from the sweep before, the path would still be bash and no
    // application would be found.
    process = byProcess(provider.readings(Date{}))[1004];
    EXPECT_EQ(process.name, "editor");
    EXPECT_EQ(process.executablePath, "/opt/editor/bin/editor");
    EXPECT_EQ(process.appBundleIdentifier, "org.example.Editor");
    EXPECT_EQ(process.userIdentifier, 1000u);
    EXPECT_FALSE(process.isSystemProcess);

    // A change of user alone, with no other program.
    becomes("/opt/editor/bin/editor", 93'000'000'000'000, 1001);
    // The code addresses are the same as before, so the user id alone has to be noticed, and the
    // application must still be found afterwards.
    process = byProcess(provider.readings(Date{}))[1004];
    EXPECT_EQ(process.userIdentifier, 1001u);
    EXPECT_EQ(process.appBundleIdentifier, "org.example.Editor");
}

TEST(SystemProcessCPUProvider, GivesAnEmptyListWithoutAProcessTable) {
    testing::TemporaryDirectory tree;
    // The temporary tree is empty, so there is no proc folder to list. That and a null table both
    // give an empty list, not an exception.
    auto provider = providerOver(tree.path());
    EXPECT_TRUE(provider.readings(Date{}).empty());
    EXPECT_TRUE(SystemProcessCPUProvider(nullptr, nullptr).readings(Date{}).empty());
}

} // namespace
} // namespace torrivane
