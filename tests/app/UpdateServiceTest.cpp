/*
 * Checks how UpdateService decides that updates are configured and what a manual check does in
 * either case. The decision tests pass plain dictionaries to static functions. The fixture tests
 * build a service around a StandInUpdater, run one manual check, and then compare the logged
 * events, the two callback counters and the updater's own counts.
 */
#include "app/UpdateService.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/DiagnosticLogService.h"
#include "platform/linux/PropertyListUserDefaults.h"
#include "platform/linux/StandInUpdater.h"
#include "support/RecordingSystemLog.h"
#include "support/TemporaryDirectory.h"

namespace torrivane {
namespace {

// Apart from the empty dictionary, a false row spoils or drops one entry and keeps the other
// valid, so a failure points at one condition. The rows with numbers need a type check: QVariant
// would turn 7 into the non-empty string "7", which would pass as a key.
TEST(UpdateServiceDecision, NeedsAFeedAddressThatParsesAndANonEmptyKey) {
    struct Case {
        const char* name;
        QVariantMap dictionary;
        bool configured;
    };
    const QString feed = "https://example.org/torrivane/appcast.xml";
    const QString key = "pfIShU4dEXqPd5ObYNfDBiQWcXozk7estwzTnF9BamQ=";
    const std::vector<Case> cases = {
        {"no entries", {}, false},
        {"no feed", {{UpdateService::publicKeyKey, key}}, false},
        {"feed is a number", {{UpdateService::feedAddressKey, 42}, {UpdateService::publicKeyKey, key}}, false},
        {"feed is empty", {{UpdateService::feedAddressKey, ""}, {UpdateService::publicKeyKey, key}}, false},
        {"feed does not parse",
         {{UpdateService::feedAddressKey, "http://exa mple.org"}, {UpdateService::publicKeyKey, key}},
         false},
        {"no key", {{UpdateService::feedAddressKey, feed}}, false},
        {"empty key", {{UpdateService::feedAddressKey, feed}, {UpdateService::publicKeyKey, ""}}, false},
        {"key is a number", {{UpdateService::feedAddressKey, feed}, {UpdateService::publicKeyKey, 7}}, false},
        {"valid pair", {{UpdateService::feedAddressKey, feed}, {UpdateService::publicKeyKey, key}}, true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(UpdateService::isConfigured(testCase.dictionary), testCase.configured) << testCase.name;
    }
}

// Together with the "no entries" row above, this means that a default build counts as
// unconfigured.
TEST(UpdateServiceDecision, DefaultBuildHasNoEntries) {
    EXPECT_TRUE(UpdateService::buildInformationDictionary().isEmpty());
}

class UpdateServiceTest : public ::testing::Test {
protected:
    // The service takes ownership of the updater, so standIn may be used only while the returned
    // service is alive. A second call would point it at the newer updater.
    UpdateService makeService(QVariantMap dictionary) {
        auto updater = std::make_unique<StandInUpdater>();
        // Must come before the move, which leaves the unique_ptr empty.
        standIn = updater.get();
        return UpdateService(std::move(updater), std::move(dictionary));
    }

    // Returns the whole event list, including what was logged before the check, which is why the
    // tests look at the last event. The callbacks count into the fixture instead of opening or
    // activating anything.
    std::vector<DiagnosticLogEvent> checkedEvents(UpdateService& service) {
        service.checkForAppUpdates(
            diagnostics, [this] { ++activations; }, [this] { ++releasePagesOpened; });
        return diagnostics.events();
    }

    // The directory, the system log and the defaults are handed to diagnostics when it is
    // constructed, so they have to be declared before it.
    testing::TemporaryDirectory directory;
    testing::RecordingSystemLog systemLog;
    PropertyListUserDefaults defaults{std::nullopt};
    DiagnosticLogService diagnostics{defaults, directory.path(), systemLog};
    StandInUpdater* standIn = nullptr;
    int activations = 0;
    int releasePagesOpened = 0;
};

TEST_F(UpdateServiceTest, UnconfiguredCheckOpensTheReleasesPageWithAWarning) {
    diagnostics.configure(true);
    auto service = makeService({});
    EXPECT_EQ(standIn->startCount(), 1) << "the updater starts at launch either way";

    const auto events = checkedEvents(service);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back().level, DiagnosticLogLevel::warning);
    EXPECT_EQ(events.back().category, DiagnosticLogCategory::updates);
    EXPECT_THAT(events.back().message, ::testing::HasSubstr("update framework"));
    // The two paths exclude each other: here the page opens once, with no activation and no
    // updater check.
    EXPECT_EQ(releasePagesOpened, 1);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(standIn->checkCount(), 0);
}

TEST_F(UpdateServiceTest, ConfiguredCheckActivatesAndHandsOverToTheUpdater) {
    diagnostics.configure(true);
    // The key is just a short word, which is enough because the decision does not look into the
    // key's format.
    auto service = makeService(
        {{UpdateService::feedAddressKey, "https://example.org/appcast.xml"}, {UpdateService::publicKeyKey, "key"}});
    EXPECT_EQ(standIn->startCount(), 1);

    const auto events = checkedEvents(service);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back().message, "Manual update check started");
    EXPECT_EQ(events.back().level, DiagnosticLogLevel::info);
    EXPECT_EQ(events.back().category, DiagnosticLogCategory::updates);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(standIn->checkCount(), 1);
    EXPECT_EQ(releasePagesOpened, 0);
}

} // namespace
} // namespace torrivane
