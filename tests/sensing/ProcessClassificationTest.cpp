/*
 * Pins down which category a process reading gets, and the name tables behind the first rules. One
 * test checks the size of the tables, some members, and that update and security names also count
 * as background services. The other passes readings through the static
 * ProcessOffenderAggregator::category, so no state carries over from one case to the next. Its
 * cases follow the order of the rules: indexing names, background services, system processes
 * without a bundle, browsers, developer tools, and then the rest. Several readings satisfy two
 * rules at once, so changing the order makes a case fail.
 */
#include <gtest/gtest.h>

#include "ProcessOffenderTestSupport.h"
#include "sensing/ProcessClassification.h"
#include "sensing/ProcessOffenderAggregator.h"

namespace torrivane {
namespace {

using testing::asSystem;
using testing::inBundle;
using testing::processReading;

// The sizes are exact, so adding or removing a name also needs a change here. They fit together: 6
// update names and 4 security names make 10, so if those two tables share no name, the background
// table is exactly their union.
TEST(ProcessClassification, TablesHoldExactlyTheirNames) {
    EXPECT_EQ(indexingProcessNames().size(), 6u);
    EXPECT_EQ(softwareUpdateProcessNames().size(), 6u);
    EXPECT_EQ(securityProcessNames().size(), 4u);
    EXPECT_EQ(backgroundServiceProcessNames().size(), 10u);
    // A name added to the update table alone fails here; it has to be in the background table too.
    for (const auto name : softwareUpdateProcessNames()) {
        EXPECT_TRUE(backgroundServiceProcessNames().contains(name)) << name;
    }
    for (const auto name : securityProcessNames()) {
        EXPECT_TRUE(backgroundServiceProcessNames().contains(name)) << name;
    }
    // The entries are in lower case because a process name is lower-cased before the lookup. An
    // entry with a capital letter could not match.
    EXPECT_TRUE(indexingProcessNames().contains("spotlightknowledged"));
    EXPECT_TRUE(softwareUpdateProcessNames().contains("assetcachelocatorservice"));
    EXPECT_TRUE(securityProcessNames().contains("xprotectremediator"));
}

// Two kinds of matching are told apart. Table names must match whole, so "mdworker_shared_helper"
// is no indexing process. Keywords match anywhere, so "knowledge-agent" counts as a browser
// because it contains "edge".
TEST(ProcessClassification, FirstRuleThatHoldsDecides) {
    using Category = ProcessOffenderCategory;
    struct Case {
        // Printed when the case fails, since the readings share the process id 1 and could not be
        // told apart by it.
        const char* what;
        ProcessCPUReading reading;
        Category expected;
    };
    // Pairs of cases isolate one condition each. "kernel_task" is system with the system flag and
    // unknown without it, and "clang" in a bundle reaches the developer rule although it is
    // flagged as system, because the system rule asks for a missing bundle.
    const Case cases[] = {
        // 1. indexing names: exact membership of the lower-cased name, before everything else.
        {"indexing name", processReading(1, "mdworker_shared"), Category::indexingOrSetup},
        {"indexing name in capitals", processReading(1, "MDWorker_SHARED"), Category::indexingOrSetup},
        {"indexing name of a system process", asSystem(processReading(1, "mds")), Category::indexingOrSetup},
        {"indexing name inside a browser bundle",
         inBundle(processReading(1, "mds_stores"), "com.google.Chrome", "Google Chrome"), Category::indexingOrSetup},
        {"only begins with an indexing name", processReading(1, "mdworker_shared_helper"), Category::unknown},
        {"only begins with an indexing name, system", asSystem(processReading(1, "mdworker_shared2")),
         Category::system},
        // 2. background services.
        {"software update in mixed case", processReading(1, "SoftwareUpdate"), Category::backgroundSystem},
        {"security name in a bundle", inBundle(processReading(1, "trustd"), "com.example.notes", "Notes"),
         Category::backgroundSystem},
        {"security name of a system process", asSystem(processReading(1, "XProtectService")),
         Category::backgroundSystem},
        // 3. a system process without a bundle, before the keywords.
        {"system process", asSystem(processReading(1, "kernel_task")), Category::system},
        {"same process, not system", processReading(1, "kernel_task"), Category::unknown},
        {"system process holding a browser keyword", asSystem(processReading(1, "chrome_crashpad")), Category::system},
        {"system process in a bundle goes on",
         asSystem(inBundle(processReading(1, "Notes"), "com.example.notes", "Notes")), Category::userApplication},
        {"system process in a bundle holding a keyword",
         asSystem(inBundle(processReading(1, "clang"), "com.example.tools", "Tools")), Category::developerWorkload},
        // 4. browser bundle identifiers, after lower-casing.
        {"browser bundle",
         inBundle(processReading(1, "Helper (Renderer)"), "com.google.Chrome.helper.renderer", "Helper"),
         Category::browserWorkload},
        {"browser bundle anywhere in the identifier",
         inBundle(processReading(1, "Helper"), "x.com.operasoftware.Opera", std::nullopt), Category::browserWorkload},
        // 5. browser keywords in the name or display name, anywhere.
        {"edge in any letter case", processReading(1, "MicrosoftEDGEUpdater"), Category::browserWorkload},
        {"edge inside another word", processReading(1, "knowledge-agent"), Category::browserWorkload},
        {"opera inside another word", processReading(1, "cooperative"), Category::browserWorkload},
        {"browser keyword in the display name",
         inBundle(processReading(1, "node"), "com.example.app", "My Chrome Tools"), Category::browserWorkload},
        {"browser before developer in one name", processReading(1, "chrome-node"), Category::browserWorkload},
        {"browser display before developer bundle",
         inBundle(processReading(1, "Helper"), "com.microsoft.VSCode", "Safari Preview"), Category::browserWorkload},
        // 6. developer bundle identifiers.
        {"developer bundle", inBundle(processReading(1, "Code Helper"), "com.microsoft.VSCode", "Code"),
         Category::developerWorkload},
        {"developer bundle by its odd identifier",
         inBundle(processReading(1, "Cursor Helper"), "com.todesktop.230313mzl4w4u92", "Cursor"),
         Category::developerWorkload},
        // 7. developer keywords.
        {"node without a bundle", processReading(1, "node"), Category::developerWorkload},
        {"node in capitals", processReading(1, "NODE"), Category::developerWorkload},
        {"keyword inside a name", processReading(1, "swift-frontend-7"), Category::developerWorkload},
        {"developer keyword in the display name without a bundle identifier",
         [] {
             // Set by hand because inBundle also takes a bundle identifier, and this case needs a
             // display name without one. Calling the lambda on the spot lets the reading stand
             // inside the table.
             auto reading = processReading(1, "Electron");
             reading.appDisplayName = "Visual Studio Code";
             return reading;
         }(),
         Category::developerWorkload},
        // 8. the rest.
        {"user application", inBundle(processReading(1, "Notes"), "com.example.notes", "Notes"),
         Category::userApplication},
        {"bundle without a display name", inBundle(processReading(1, "Notes"), "com.example.notes", std::nullopt),
         Category::userApplication},
        {"nothing known", processReading(1, "backupd"), Category::unknown},
    };
    // EXPECT does not stop the loop, so one run lists all the cases that a changed rule breaks.
    for (const auto& testCase : cases) {
        EXPECT_EQ(ProcessOffenderAggregator::category(testCase.reading), testCase.expected) << testCase.what;
    }
}

} // namespace
} // namespace torrivane
