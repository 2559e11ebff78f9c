/*
 * Checks how processes and host CPU counters are read from procfs text. The parsing functions are
 * tested on strings, then a whole table on a fixture tree, on temporary trees built for one
 * condition each, and on this machine's /proc. A table lists ids and gives the task of one id at a
 * time; a sweep gives the same tasks in one call and may keep stat files open between calls. The
 * tests on /proc skip themselves where there is none, and one counts open files to see that a
 * sweep gives them back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <limits>

#include "platform/linux/ProcStatHostCPUStatistics.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Read in place only; the test that changes fixture files works on a copy.
const std::filesystem::path fixture = std::filesystem::path(TORRIVANE_FIXTURES_DIR) / "process-table";

TEST(ProcfsProcessTable, ParsesStatLinesWhoseNamesHoldParenthesesBlanksAndLineBreaks) {
    // Fields 7 to 24 of a stat line: the flags are field 9, user and system ticks fields 14 and
    // 15, the start tick field 22.
    const std::string tail = " 0 -1 4194560 10 0 0 0 150 50 0 0 20 0 1 0 12345 1000 100\n";
    const std::string plainLine = "42 (bash) S 7 42 42" + tail;
    const auto plain = ProcfsProcessTable::parseStat(plainLine);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "bash");
    EXPECT_EQ(plain->parentProcessIdentifier, 7);
    EXPECT_EQ(plain->flags, 4194560u);
    EXPECT_EQ(plain->userTicks, 150u);
    EXPECT_EQ(plain->systemTicks, 50u);
    EXPECT_EQ(plain->startTicks, 12345u);
    EXPECT_EQ(plain->codeStart, 0u) << "a line that stops before the code addresses";

    // The kernel's full line: the code addresses are fields 26 and 27.
    const auto full = ProcfsProcessTable::parseStat(
        "42 (bash) S 7 42 42" + tail.substr(0, tail.size() - 1) +
        " 18446744073709551615 94558021500928 94558022400000 140722335577488 0 0 0 65536 3670020 1266777851 0 0 0 "
        "17 2 0 0 0 0 0\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->codeStart, 94558021500928u);
    EXPECT_EQ(full->codeEnd, 94558022400000u);

    // A name that imitates the fields after it: only the last ")" ends it.
    const std::string trickyLine = "43 (a) S 1 2 (x\ny) ) S 9 43 43" + tail;
    // Ending the name at the first ")" would give the name "a" and the parent 1 instead of 9.
    const auto tricky = ProcfsProcessTable::parseStat(trickyLine);
    ASSERT_TRUE(tricky);
    EXPECT_EQ(tricky->name, "a) S 1 2 (x\ny) ");
    EXPECT_EQ(tricky->parentProcessIdentifier, 9);

    // Parentheses with nothing between them are a valid, empty name; a line without them is
    // refused in the next test.
    const std::string emptyLine = "44 () S 1 44 44" + tail;
    const auto empty = ProcfsProcessTable::parseStat(emptyLine);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name, "");
}

// A line is refused whole rather than read in part, so a caller never gets a task with some fields
// filled and others guessed.
TEST(ProcfsProcessTable, RejectsMalformedStatLines) {
    const std::string tail = " 0 -1 4194560 10 0 0 0 150 50 0 0 20 0 1 0 12345\n";
    // The line starting with ")" has its last ")" before its "(", so no name lies between them.
    // The final line has a hexadecimal code start in field 26: code addresses may be absent, as in
    // the plain line of the test above, but not malformed.
    for (const std::string& line : {
             std::string("45 bash S 1 45 45") + tail,                 // no parentheses
             std::string("45 (bash) S 1 45"),                         // cut short
             std::string("45 (bash) S -1 45 45") + tail,              // negative parent
             std::string("45 (bash) S 99999999999 45 45") + tail,     // parent beyond 32 bits
             std::string("45 (bash) S 1 45 45 0 -1 4194560 10 0 0 0 " // CPU time beyond 64 bits
                         "99999999999999999999999 50 0 0 20 0 1 0 12345\n"),
             std::string("45 (bash) S 1 45 45 0 -1 0x10 10 0 0 0 1 1 0 0 20 0 1 0 5\n"),
             std::string(")45 ( S 1") + tail,
             std::string("45 (bash) S 1 45 45 0 -1 0 10 0 0 0 1 1 0 0 20 0 1 0 5 1 1 1 0x400000 1\n"),
         }) {
        EXPECT_FALSE(ProcfsProcessTable::parseStat(line)) << line;
    }
}

// Dividing 1e9 by the tick rate first would give 976562 ns a tick at 1024 Hz, and so 3,499,998,208
// for the 3584 ticks below, 1792 ns short of 3.5 seconds.
TEST(ProcfsProcessTable, ConvertsClockTicksToNanosecondsWithoutOverflow) {
    EXPECT_EQ(ProcfsProcessTable::nanosecondsFromTicks(250, 100), 2'500'000'000u);
    // 1e9 is no multiple of 1024: the remainder must not be lost.
    EXPECT_EQ(ProcfsProcessTable::nanosecondsFromTicks(1024 * 3 + 512, 1024), 3'500'000'000u);
    // Ten million nanoseconds a tick times half the 64-bit range cannot fit: the result stops at
    // the maximum instead of wrapping to a small, believable time.
    EXPECT_EQ(ProcfsProcessTable::nanosecondsFromTicks(std::numeric_limits<std::uint64_t>::max() / 2, 100),
              std::numeric_limits<std::uint64_t>::max());
    // A rate of zero gives zero instead of a division by zero.
    EXPECT_EQ(ProcfsProcessTable::nanosecondsFromTicks(5, 0), 0u);
}

TEST(ProcfsProcessTable, ReadsTheUserBootTimeAndLongerNames) {
    // The second number of the line is the effective user, so a program started by user 1000 but
    // running as root counts as 0.
    EXPECT_EQ(ProcfsProcessTable::parseEffectiveUserIdentifier("Name:\tx\nUid:\t1000\t0\t0\t0\nGid:\t5\n"), 0u);
    EXPECT_EQ(ProcfsProcessTable::parseEffectiveUserIdentifier("Uid:\t1\t2\t3\t4\n"), 2u);
    // The label counts only at the start of a line; here "Uid:" is the process name. The same
    // holds for "xbtime" below.
    EXPECT_EQ(ProcfsProcessTable::parseEffectiveUserIdentifier("Name:\tUid:\nGid:\t5\n"), std::nullopt);
    EXPECT_EQ(ProcfsProcessTable::parseEffectiveUserIdentifier("Uid:\t1\t-2\n"), std::nullopt);
    EXPECT_EQ(ProcfsProcessTable::parseBootTime("cpu 1 2 3 4\nbtime 1700000000\n"), 1700000000u);
    EXPECT_EQ(ProcfsProcessTable::parseBootTime("cpu 1 2 3 4\nxbtime 5\n"), std::nullopt);

    // The kernel cuts a process name to 15 bytes, so a name of exactly that length may be
    // incomplete. The file name of either path replaces it if it begins with the short name:
    // python3 does not begin with "python-worker-p", but python-worker-pool does. An empty result
    // means that no longer name is known.
    EXPECT_EQ(ProcfsProcessTable::longerName("thermal-monitor", "/opt/thermal-monitor-daemon", ""),
              "thermal-monitor-daemon");
    EXPECT_EQ(ProcfsProcessTable::longerName("python-worker-p", "/usr/bin/python3", "/bin/python-worker-pool"),
              "python-worker-pool");
    EXPECT_EQ(ProcfsProcessTable::longerName("short", "/usr/bin/short-and-long", ""), "")
        << "a name under 15 bytes was not cut";
    EXPECT_EQ(ProcfsProcessTable::longerName("unrelated-names", "/usr/bin/other", "other"), "");
    // The kernel appends " (deleted)" to the link once the executable's file has been removed; the
    // suffix is no part of the path.
    EXPECT_EQ(ProcfsProcessTable::executableFromLink("/usr/bin/tool (deleted)"), "/usr/bin/tool");
}

TEST(ProcfsProcessTable, ListsTheFixtureProcessesInOrder) {
    // The arguments are the folder that holds `proc` and the clock ticks per second, so the
    // results do not depend on the machine's own rate.
    const ProcfsProcessTable table(fixture, 100);
    // The order is numeric: as text, 1000 would come before 2. Being listed does not promise a
    // task: 1002 and 1008 are here, yet taskInformation gives nothing for either.
    EXPECT_EQ(table.processIdentifiers(),
              (std::vector<std::int32_t>{1, 2, 120, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                                         1011, 1012, 1013, 1014, 1015}));
    EXPECT_TRUE(ProcfsProcessTable(fixture / "missing", 100).processIdentifiers().empty());
}

TEST(ProcfsProcessTable, ReadsTaskInformationFromStat) {
    const ProcfsProcessTable table(fixture, 100);
    const auto weird = table.taskInformation(1000);
    ASSERT_TRUE(weird);
    EXPECT_EQ(weird->shortName, "we) ird\nname\n");
    EXPECT_EQ(weird->parentProcessIdentifier, 1);
    EXPECT_EQ(weird->flags, 0u);
    EXPECT_EQ(weird->totalUserTime, 1'500'000'000u);
    EXPECT_EQ(weird->totalSystemTime, 500'000'000u);
    // Boot time 1700000000 plus 12345 ticks of 1/100 s.
    EXPECT_EQ(weird->startSeconds, 1'700'000'123u);
    EXPECT_EQ(weird->startMicroseconds, 450'000u);

    // The flags must equal systemProcessFlag, not merely contain it, so none of the kernel's other
    // flag bits may leak into the task.
    for (const std::int32_t kernelThread : {2, 120}) {
        const auto task = table.taskInformation(kernelThread);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->flags, ProcessTaskInformation::systemProcessFlag) << kernelThread;
    }
    // Kernel worker names can be longer than 15 bytes in stat, 18 here, so the reader must not cut
    // a name itself.
    EXPECT_EQ(table.taskInformation(120)->shortName, "kworker/0:1-events");

    EXPECT_FALSE(table.taskInformation(1002)) << "ended between listing and reading";
    EXPECT_FALSE(table.taskInformation(1008)) << "an absurd CPU time";
    EXPECT_FALSE(table.taskInformation(4242)) << "no such process";
    EXPECT_FALSE(table.taskInformation(0));
    EXPECT_FALSE(table.taskInformation(-5));
}

TEST(ProcfsProcessTable, ReadsTheUserWithTheTaskAndTheFullNameOnDemand) {
    const ProcfsProcessTable table(fixture, 100);
    // Turns a missing task into an empty result, so an unreadable process fails the comparison
    // below instead of being dereferenced.
    auto userOf = [&table](std::int32_t processIdentifier) {
        const auto task = table.taskInformation(processIdentifier);
        return task ? std::optional(task->userIdentifier) : std::nullopt;
    };
    EXPECT_EQ(userOf(1), 0u);
    EXPECT_EQ(userOf(1000), 1000u);
    // Without `status`, the owner of the process folder.
    struct stat folder {};
    ASSERT_EQ(::stat((fixture / "proc" / "1012").c_str(), &folder), 0);
    EXPECT_EQ(userOf(1012), folder.st_uid);

    // Dereferences the task unchecked: use it only for ids whose stat can be read.
    auto fullNameOf = [&table](std::int32_t processIdentifier) {
        return table.fullName(processIdentifier, *table.taskInformation(processIdentifier),
                              table.executablePath(processIdentifier));
    };
    // The short name of 1000 has 13 bytes, so it was not cut and there is nothing longer to find.
    EXPECT_EQ(fullNameOf(1000), "");
    EXPECT_EQ(fullNameOf(1001), "thermal-monitor-daemon");
    EXPECT_EQ(fullNameOf(1014), "python-worker-pool");

    EXPECT_EQ(table.executablePath(1000), "/usr/bin/weird");
    EXPECT_EQ(table.executablePath(1013), "/usr/bin/old-tool");
    EXPECT_EQ(table.executablePath(2), std::nullopt) << "kernel threads have no executable";
    EXPECT_EQ(table.executablePath(1002), std::nullopt);
    // A timebase of 1/1 says that the task times are nanoseconds already, as nanosecondsFromTicks
    // returns them.
    EXPECT_EQ(table.timebase(), (ProcessTimebase{1, 1}));
}

TEST(ProcfsProcessTable, SkipsWhatCannotBeRead) {
    testing::TemporaryDirectory tree;
    tree.write("proc/stat", "cpu 1 2 3 4\nbtime 100\n");
    std::filesystem::create_directories(tree.path() / "proc/7/stat"); // a folder where a file should be
    tree.write("proc/8/stat", std::string(4000, 'x'));                // far longer than any stat line
    tree.write("proc/9/stat", "9 (ok) S 1 9 9 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 0 0 0\n");
    // Folder names that are no process id: letters, a leading zero, and 2^32, which would wrap to
    // 0 if it were squeezed into 32 bits.
    tree.write("proc/notapid/stat", "");
    tree.write("proc/010/stat", "");
    tree.write("proc/4294967296/stat", "");
    const ProcfsProcessTable table(tree.path(), 100);
    EXPECT_EQ(table.processIdentifiers(), (std::vector<std::int32_t>{7, 8, 9}));
    // Both ids are listed, since the listing goes by folder name; the unusable stat only shows
    // when the task is read.
    EXPECT_FALSE(table.taskInformation(7));
    EXPECT_FALSE(table.taskInformation(8));
    const auto started = table.taskInformation(9);
    ASSERT_TRUE(started);
    // Start tick 0 leaves the boot time itself.
    EXPECT_EQ(started->startSeconds, 100u);
    // A process that ended before its name was read has only its short one.
    EXPECT_EQ(table.fullName(10, *started, std::nullopt), "");
}

TEST(ProcfsProcessTable, NamedPipesInATreeNeverBlockTheReader) {
    testing::TemporaryDirectory tree;
    std::filesystem::create_directories(tree.path() / "proc/9");
    tree.write("proc/10/stat", "10 (ok) S 1 10 10 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 0 0 0\n");
    tree.write("proc/10/status", "Uid:\t5\t5\t5\t5\n");
    // One pipe takes the place of the boot time file, the other of a process's stat. Process 10
    // has ordinary files, so it shows that reading goes on past both pipes.
    const std::array<const char*, 2> pipes{"proc/stat", "proc/9/stat"};
    for (const char* pipe : pipes) {
        // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
        // does so here.
        ASSERT_EQ(::mkfifo((tree.path() / pipe).c_str(), 0600), 0) << pipe;
    }
    // Run off this thread, so a reader that waits for a writer shows as a
    // failure, released by opening the pipes, rather than as a hung test.
    auto sweep = std::async(std::launch::async, [&tree] {
        // Built on the other thread too, because the constructor already reads proc/stat and could
        // be the one to wait.
        const ProcfsProcessTable table(tree.path(), 100);
        std::vector<bool> read;
        for (const std::int32_t processIdentifier : table.processIdentifiers()) {
            read.push_back(table.taskInformation(processIdentifier).has_value());
        }
        return read;
    });
    if (sweep.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader waits on a named pipe";
        // The future from std::async waits for its task when destroyed, so a stuck reader would
        // hang the test on leaving. It has to be released first.
        while (sweep.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // Opening for both reading and writing does not wait on Linux, and gives the blocked
            // reader the writer it waits for. Repeated for both pipes, because the reader may
            // reach the second only after leaving the first.
            for (const char* pipe : pipes) {
                ::close(::open((tree.path() / pipe).c_str(), O_RDWR | O_NONBLOCK));
            }
        }
    }
    EXPECT_EQ(sweep.get(), (std::vector<bool>{false, true})) << "process 9's stat is a pipe";
}

TEST(ProcfsProcessTable, SaysOnceWhenStartTimesCannotBeKnown) {
    struct Case {
        const char* procStat;
        bool saysSo;
    };
    // A boot time of 0 is treated like a missing one.
    const Case cases[] = {
        {"cpu 1 2 3 4\nbtime 1700000000\n", false},
        {"cpu 1 2 3 4\n", true},
        {"cpu 1 2 3 4\nbtime 0\n", true},
        {nullptr, true}, // no /proc/stat at all
    };
    for (const auto& testCase : cases) {
        testing::TemporaryDirectory tree;
        tree.write("proc/9/stat", "9 (ok) S 1 9 9 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 0 0 0\n");
        if (testCase.procStat != nullptr) {
            tree.write("proc/stat", testCase.procStat);
        }
        testing::RecordingSystemLog log;
        const ProcfsProcessTable table(tree.path(), 100, log);
        const std::vector<std::string> expected =
            testCase.saysSo
                ? std::vector<std::string>{"Boot time unavailable in /proc/stat: process start times are unknown"}
                : std::vector<std::string>{};
        // Checked before a task is read, so the message must come from the constructor and cannot
        // repeat for each process.
        EXPECT_EQ(log.texts(), expected) << (testCase.procStat ? testCase.procStat : "(none)");
        // The process stays readable without a boot time; just its start is 0, which stands for
        // unknown.
        ASSERT_TRUE(table.taskInformation(9));
        EXPECT_EQ(table.taskInformation(9)->startSeconds, testCase.saysSo ? 0u : 1700000000u);
    }
}

// One call per process, as the sweep must read too.
std::vector<ProcessTaskEntry> readOneByOne(const ProcfsProcessTable& table) {
    std::vector<ProcessTaskEntry> entries;
    for (const std::int32_t processIdentifier : table.processIdentifiers()) {
        // A process that ended after the listing, or whose stat is refused, has no task and is
        // left out.
        if (const auto task = table.taskInformation(processIdentifier)) {
            entries.push_back({processIdentifier, *task});
        }
    }
    return entries;
}

TEST(ProcfsProcessTable, ASweepOfATreeReadsItsFilesAfreshEachTime) {
    testing::TemporaryDirectory tree;
    // Links are copied as links: following them would copy their targets, which need not exist on
    // this machine.
    std::filesystem::copy(fixture, tree.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const ProcfsProcessTable table(tree.path(), 100);
    // The argument limits how many stat files the sweep may keep open between reads.
    const auto sweep = table.makeSweep(64);
    std::vector<ProcessTaskEntry> entries;
    sweep->read(entries);
    EXPECT_EQ(entries, readOneByOne(table));
    EXPECT_EQ(entries.size(), 17u) << "all but the ended process and the absurd one";

    // Another process took id 1000, its stat replaced rather than rewritten
    // (a file kept open would still show the old one); 1001 ended.
    tree.write("proc/1000/stat.new", "1000 (successor) S 1 1000 1000 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 99999 0 0\n");
    std::filesystem::rename(tree.path() / "proc/1000/stat.new", tree.path() / "proc/1000/stat");
    std::filesystem::remove_all(tree.path() / "proc/1001");
    sweep->read(entries);
    EXPECT_EQ(entries, readOneByOne(table));
    ASSERT_FALSE(entries.empty());
    // Looked up by id, since the entry's position depends on which other processes could be read.
    const auto successor = std::find_if(entries.begin(), entries.end(),
                                        [](const ProcessTaskEntry& entry) { return entry.processIdentifier == 1000; });
    ASSERT_NE(successor, entries.end());
    EXPECT_EQ(successor->task.shortName, "successor");

    const ProcfsProcessTable missing(tree.path() / "missing", 100);
    // `entries` still holds the previous sweep, so finding it empty shows that read replaces the
    // contents rather than adding to them, even when there is no proc folder.
    missing.makeSweep(64)->read(entries);
    EXPECT_TRUE(entries.empty());
}

// Open files of this process that are the `stat` of a process.
std::size_t openStatFiles() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error code overload does not throw when a descriptor has gone since the listing. The
        // iterator's own descriptor is listed as well, but it leads to a folder named fd and is
        // not counted.
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with("/proc/") && target.ends_with("/stat")) {
            ++count;
        }
    }
    return count;
}

// The result points into `entries`, so the next read into that vector may leave it dangling; null
// means that this process was not found.
const ProcessTaskEntry* ownEntry(const std::vector<ProcessTaskEntry>& entries) {
    const auto found = std::find_if(entries.begin(), entries.end(), [](const ProcessTaskEntry& entry) {
        return entry.processIdentifier == ::getpid();
    });
    return found == entries.end() ? nullptr : &*found;
}

TEST(ProcfsProcessTableOnThisMachine, KeepsAtMostItsLimitOfFilesOpenAndClosesThemWithTheSweep) {
    if (!std::filesystem::exists("/proc/self/stat")) {
        GTEST_SKIP() << "no procfs";
    }
    const ProcfsProcessTable table;
    // Files that were open beforehand are counted first, so the checks below measure just what the
    // sweep adds.
    const std::size_t before = openStatFiles();
    // With a limit of 0 the sweep must still read each process, but keep nothing open.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
        {
            // Lives in a block of its own so that it is destroyed before the last count of each
            // limit.
            const auto sweep = table.makeSweep(limit);
            std::vector<ProcessTaskEntry> entries;
            // The first round has no kept files to read from; the later ones do, and must obey the
            // same limit.
            for (int round = 0; round < 3; ++round) {
                sweep->read(entries);
                EXPECT_LE(openStatFiles(), before + limit) << "limit " << limit;
                // Searches for neighbours that do not strictly increase, so a process reported
                // twice fails as well as a wrong order.
                EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end(),
                                             [](const auto& left, const auto& right) {
                                                 return left.processIdentifier >= right.processIdentifier;
                                             }),
                          entries.end())
                    << "in increasing id order";
                // This process runs throughout, so each round must find it whether its file was
                // kept or opened anew.
                const auto* own = ownEntry(entries);
                ASSERT_NE(own, nullptr) << "limit " << limit << ", round " << round;
                EXPECT_EQ(own->task.parentProcessIdentifier, ::getppid());
                EXPECT_EQ(own->task.userIdentifier, ::geteuid());
            }
            if (limit > 0) {
                // Without this, a sweep that never kept a file would pass the limit check above.
                EXPECT_GT(openStatFiles(), before);
            }
        }
        EXPECT_EQ(openStatFiles(), before) << "closed with the sweep";
    }
}

TEST(ProcfsProcessTableOnThisMachine, AFileKeptOpenGivesTheTimesOfNow) {
    if (!std::filesystem::exists("/proc/self/stat")) {
        GTEST_SKIP() << "no procfs";
    }
    const ProcfsProcessTable table;
    const auto sweep = table.makeSweep(ProcfsProcessTable::defaultHeldFileLimit());
    std::vector<ProcessTaskEntry> entries;
    // Runs a new sweep on each call and gives this process's user plus system time, or nothing if
    // the process is not in it.
    auto sweptTime = [&]() -> std::optional<std::uint64_t> {
        sweep->read(entries);
        const auto* own = ownEntry(entries);
        return own == nullptr ? std::nullopt : std::optional(own->task.totalUserTime + own->task.totalSystemTime);
    };
    // This call is only for its effect: it opens the files that the next sweep reads again.
    sweptTime();
    const auto kept = sweptTime(); // read from the file kept since the sweep before
    ASSERT_TRUE(kept);
    const std::uint64_t first = *kept;
    // Work until the kernel counts more time for this process (a tick or two).
    std::uint64_t counted = first;
    // Volatile, so that the compiler cannot drop a loop whose result nobody uses.
    volatile std::uint64_t work = 0;
    // The limit on attempts turns a clock that never advances into a failure below instead of an
    // endless loop.
    for (int attempt = 0; attempt < 100'000 && counted == first; ++attempt) {
        for (int step = 0; step < 100'000; ++step) {
            work = work + static_cast<std::uint64_t>(step);
        }
        // Asks the table, not the sweep, so the sweep's kept file is not read again until the
        // final check.
        const auto task = table.taskInformation(::getpid());
        ASSERT_TRUE(task);
        counted = task->totalUserTime + task->totalSystemTime;
    }
    ASSERT_GT(counted, first) << "no CPU time counted";
    // A stale file would still give `first`, which is less than `counted`. More time may pass
    // before this sweep, hence "at least"; a missing entry becomes 0 and fails too.
    EXPECT_GE(sweptTime().value_or(0), counted);
}

TEST(ProcStatHostCPUStatistics, SumsTheFirstCPULine) {
    // The results are user, system, idle and nice. System adds both interrupt counters, 1500 + 100
    // + 50 = 1650, and idle adds the wait for I/O, 90000 + 400 = 90400. The eighth counter, 7,
    // goes into none of them.
    EXPECT_EQ(ProcStatHostCPUStatistics::parse("cpu  5000 200 1500 90000 400 100 50 7 0 0\ncpu0 1 2 3 4\n"),
              (HostCPULoad{5000, 1650, 90400, 200}));
    EXPECT_EQ(ProcStatHostCPUStatistics::parse("cpu 10 1 5 100\n"), (HostCPULoad{10, 5, 100, 1}))
        << "old kernels have four counters";
    // The line without a line break may have been cut inside its last number, so it is refused. In
    // the one with the largest 64-bit value, adding the interrupt count of 1 to system time would
    // overflow.
    for (const std::string_view bad : {
             "cpu0 1 2 3 4 5 6 7\n",
             "cpu 1 2 3\n",
             "cpu 1 2 x 4\n",
             "cpu 1 2 3 4",
             "cpu 1 2 18446744073709551615 4 0 1 0\n",
             "intr 1 2 3 4\n",
             "",
         }) {
        EXPECT_FALSE(ProcStatHostCPUStatistics::parse(bad)) << bad;
    }
    EXPECT_EQ(ProcStatHostCPUStatistics(fixture).cpuLoad(), (HostCPULoad{5000, 1650, 90400, 200}));
    EXPECT_FALSE(ProcStatHostCPUStatistics(fixture / "missing").cpuLoad());
}

} // namespace
} // namespace torrivane
