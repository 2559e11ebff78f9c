/*
 * Injects file faults while a diagnostic log saves its buffer or writes an export, and checks what
 * survives in memory, on disk and in the system log. The fixture gives each test a temporary
 * folder, in-memory defaults and a recording system log, and the suites are run once per fault. A
 * fault is active only inside its scope, so a test must flush before the scope opens and again
 * before it closes to know which write was hit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/DiagnosticLogService.h"
#include "support/AtomicFileFaults.h"
#include "support/DiagnosticLogTestSupport.h"
#include "support/InMemoryUserDefaults.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

using testing::messages;

using testing::AtomicFileFault;
using testing::ScopedAtomicFileFault;

// A file that cannot be read gives a marker text, so a missing file shows up in a failed
// comparison instead of throwing.
std::string contents(const std::filesystem::path& file) {
    return AtomicFile::read(file, 1 << 24).value_or("<missing>");
}

class DiagnosticLogServiceFaultTest : public ::testing::TestWithParam<AtomicFileFault> {
protected:
    std::filesystem::path folder() const { return directory.path() / "Torrivane"; }
    std::filesystem::path bufferPath() const { return folder() / "diagnostic-events.json"; }
    DiagnosticLogService makeService() {
        // The clock stands still, so no event grows old during a test and age never explains a
        // missing one.
        return DiagnosticLogService(defaults, folder(), systemLog,
                                    [] { return dateFromSecondsSince1970(1'714'560'000); });
    }
    long persistenceFailures() const {
        const auto lines = systemLog.lines();
        // Whole lines are compared, so a failure reported with another level or category is not
        // counted.
        return std::count(lines.begin(), lines.end(),
                          testing::LogLine{SystemLogLevel::error, "app.torrivane", "app",
                                           std::string(DiagnosticLogMessages::diagnosticBufferPersistenceFailed)});
    }

    testing::TemporaryDirectory directory;
    testing::InMemoryUserDefaults defaults;
    testing::RecordingSystemLog systemLog;
};

// A failed write sends one line to the system log and nothing else: the event
// is kept in memory, the file keeps the buffer written before, and the next
// event writes the whole buffer again.
TEST_P(DiagnosticLogServiceFaultTest, AFailedWriteKeepsThePreviousBufferAndTellsTheSystemLog) {
    auto service = makeService();
    service.configure(true);
    service.log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, "before");
    service.flush(); // the buffer is written on the log's own thread
    const std::string before = contents(bufferPath());
    {
        // The earlier flush has emptied the queue, so the write of "during" is the only one that
        // can meet the fault.
        ScopedAtomicFileFault fault(GetParam());
        service.log(DiagnosticLogLevel::warning, DiagnosticLogCategory::thermal, "during");
        service.flush();
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(persistenceFailures(), 1);
    EXPECT_THAT(messages(service.events()), ::testing::ElementsAre("Diagnostic logs enabled", "before", "during"));
    EXPECT_EQ(contents(bufferPath()), before);
    if (GetParam().step != AtomicFileStep::crashBeforeRename) {
        EXPECT_EQ(testing::strayFiles(folder(), "diagnostic-events.json"), std::vector<std::string>{});
    }

    // A relaunch reads the buffer kept, whatever a crash left beside it.
    auto relaunched = makeService();
    relaunched.configure(true);
    // "during" is absent because it lived only in the first service's memory.
    EXPECT_THAT(messages(relaunched.events()),
                ::testing::ElementsAre("Diagnostic logs enabled", "before", "Diagnostic logs enabled"));
    // Both services share one file. Without this flush the relaunched one could write late and
    // replace what the first stores below.
    relaunched.flush();

    service.log(DiagnosticLogLevel::info, DiagnosticLogCategory::thermal, "after");
    service.flush();
    const auto stored = DiagnosticLogService::decodedBuffer(contents(bufferPath()));
    ASSERT_TRUE(stored);
    // The first service writes its own memory over the relaunched buffer, so only one "enabled"
    // event is left and "during" reaches the disk at last.
    EXPECT_THAT(messages(*stored), ::testing::ElementsAre("Diagnostic logs enabled", "before", "during", "after"));
    EXPECT_EQ(persistenceFailures(), 1);
}

// This also runs the export test further down, since it belongs to the same suite.
INSTANTIATE_TEST_SUITE_P(Faults, DiagnosticLogServiceFaultTest, ::testing::ValuesIn(testing::replacingFileFaults),
                         testing::AtomicFileFaultName());

// A suite of its own lets the same fixture run with another list of faults; the tests of the base
// are not repeated here.
class DiagnosticLogServiceFolderFaultTest : public DiagnosticLogServiceFaultTest {};

TEST_P(DiagnosticLogServiceFolderFaultTest, AFolderThatCannotBeMadeIsTriedAgainByTheNextEvent) {
    auto service = makeService();
    {
        ScopedAtomicFileFault fault(GetParam());
        service.configure(true); // writes the buffer, then records its first event
        service.flush();
        EXPECT_GE(fault.hits(), 1);
    }
    EXPECT_GE(persistenceFailures(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_THAT(messages(service.events()), ::testing::ElementsAre("Diagnostic logs enabled"));
    service.log(DiagnosticLogLevel::info, DiagnosticLogCategory::app, "after");
    service.flush();
    const auto stored = DiagnosticLogService::decodedBuffer(contents(bufferPath()));
    ASSERT_TRUE(stored);
    EXPECT_THAT(messages(*stored), ::testing::ElementsAre("Diagnostic logs enabled", "after"));
}

INSTANTIATE_TEST_SUITE_P(Faults, DiagnosticLogServiceFolderFaultTest,
                         ::testing::ValuesIn(testing::folderCreationFaults), testing::AtomicFileFaultName());

// The user's earlier export at the chosen place stays whole when a new one
// cannot be written; the file system's error reaches the caller and no
// "exported" event is recorded.
TEST_P(DiagnosticLogServiceFaultTest, AFailedExportKeepsTheEarlierExportAndReportsTheError) {
    auto service = makeService();
    service.configure(true);
    const auto destination = directory.path() / "export.json";
    ASSERT_EQ(service.exportDiagnostics(destination, DiagnosticExportContext{}), std::nullopt);
    const std::string before = contents(destination);
    // Counted after the successful export, so whatever that one recorded is already included.
    const auto recorded = service.events().size();
    {
        ScopedAtomicFileFault fault(GetParam());
        const auto error = service.exportDiagnostics(destination, DiagnosticExportContext{});
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, PlatformError::posixDomain);
        // A simulated crash is held only to the error domain; other steps must pass on the very
        // error that was injected.
        if (GetParam().step != AtomicFileStep::crashBeforeRename) {
            EXPECT_EQ(*error, PlatformError::posix(GetParam().error));
        }
    }
    EXPECT_EQ(contents(destination), before);
    EXPECT_EQ(service.events().size(), recorded);
}

} // namespace
} // namespace torrivane
