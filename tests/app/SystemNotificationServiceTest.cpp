/*
 * Runs SystemNotificationService against a scripted notification centre, so authorization,
 * delivery and request content can be checked without showing a real notification. A test sets the
 * centre's fields, builds the service on top of it, and drives the service's coroutines to
 * completion with QCoro::waitFor. Results are read in two places: the state that the service
 * returns, and the counters and requests left behind in the centre. The centre is declared before
 * the service so that it is destroyed after it, which matters because the service takes itself off
 * as delegate when it ends.
 */
#include "app/SystemNotificationService.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace torrivane {
namespace {

// A centre that answers from a script and counts what it was asked.
class ScriptedCenter final : public NotificationCenter {
public:
    // Starts undecided and is overwritten by requestAuthorization, so a later read sees the
    // decision. A test that needs a decided centre sets this before it posts.
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::notDetermined;
    // Holds three outcomes: true grants, false refuses, and nullopt is a request that failed
    // without a decision.
    std::optional<bool> requestAnswer = true;
    bool accepts = true;

    // Counted apart from requests, so a test can tell looking at the status from asking the user.
    int statusReads = 0;
    int requests = 0;
    std::vector<NotificationRequest> added;
    // Not owned. It holds whatever was set last, so null means that the service has taken itself
    // off.
    NotificationCenterDelegate* delegate = nullptr;

    void setDelegate(NotificationCenterDelegate* newDelegate) override { delegate = newDelegate; }

    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        ++statusReads;
        co_return status;
    }

    QCoro::Task<std::optional<bool>> requestAuthorization() override {
        ++requests;
        // A failed request leaves the status as it was, so the centre stays undecided. With an
        // answer of false the status becomes denied, and the next post finds a decision instead of
        // asking again.
        if (requestAnswer) {
            status =
                *requestAnswer ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::denied;
        }
        co_return requestAnswer;
    }

    // Records the request before answering, so added grows even when accepts is false. The
    // "delivery refused" row depends on this: it expects State::unavailable together with one
    // added request.
    QCoro::Task<bool> add(NotificationRequest request) override {
        added.push_back(std::move(request));
        co_return accepts;
    }

    // Leaves out setDelegate, because the service registers itself on construction and a count of
    // zero would otherwise be impossible.
    int contacts() const { return statusReads + requests + static_cast<int>(added.size()); }
};

// The title and body are fixed and come back in the expected request further down; tests vary the
// kind and the time.
ThermalAlert alert(ThermalAlertKind kind, double issuedAt) {
    return ThermalAlert{kind, "Critical Thermal Pressure", "Xcode is driving the build workload.",
                        dateFromSecondsSince1970(issuedAt)};
}

TEST(SystemNotificationService, PreferenceOffNeverContactsTheCentre) {
    ScriptedCenter center;
    // With authorization already granted, the false preference is the one thing left that can stop
    // the post. Zero contacts then shows that the preference is checked before the centre is even
    // asked for its status.
    center.status = NotificationAuthorizationStatus::authorized;
    SystemNotificationService service(center);
    EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::critical, 1e9), false)),
              SystemNotificationState::disabled);
    EXPECT_EQ(QCoro::waitFor(service.currentAuthorizationState(false)), SystemNotificationState::disabled);
    EXPECT_EQ(QCoro::waitFor(service.requestAuthorizationIfNeeded(false)), SystemNotificationState::disabled);
    EXPECT_EQ(center.contacts(), 0);
}

TEST(SystemNotificationService, PostMapsEachCentreAnswer) {
    using Status = NotificationAuthorizationStatus;
    using State = SystemNotificationState;
    // The last two fields are counts after a single post. "undecided, granted" asks once and adds
    // once, while "denied" does neither.
    struct Case {
        const char* name;
        Status status;
        std::optional<bool> requestAnswer;
        bool accepts;
        State expected;
        int requests;
        std::size_t added;
    };
    const std::vector<Case> cases = {
        {"undecided, granted", Status::notDetermined, true, true, State::authorized, 1, 1},
        {"undecided, refused", Status::notDetermined, false, true, State::denied, 1, 0},
        {"undecided, request failed", Status::notDetermined, std::nullopt, true, State::unavailable, 1, 0},
        {"authorised", Status::authorized, true, true, State::authorized, 0, 1},
        {"provisional", Status::provisional, true, true, State::authorized, 0, 1},
        {"ephemeral", Status::ephemeral, true, true, State::authorized, 0, 1},
        {"denied", Status::denied, true, true, State::denied, 0, 0},
        {"unknown status", Status::unknown, true, true, State::unavailable, 0, 0},
        {"delivery refused", Status::authorized, true, false, State::unavailable, 0, 1},
    };
    for (const auto& testCase : cases) {
        // A new centre per row is needed because a request changes the status, which would leak
        // into the next row.
        ScriptedCenter center;
        center.status = testCase.status;
        center.requestAnswer = testCase.requestAnswer;
        center.accepts = testCase.accepts;
        SystemNotificationService service(center);
        EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::critical, 1e9), true)), testCase.expected)
            << testCase.name;
        EXPECT_EQ(center.requests, testCase.requests) << testCase.name;
        EXPECT_EQ(center.added.size(), testCase.added) << testCase.name;
    }
}

TEST(SystemNotificationService, AsksOnlyOnceAndCurrentStateNeverAsks) {
    ScriptedCenter center;
    SystemNotificationService service(center);
    // An undecided centre is reported as notDetermined even with the preference on; reading the
    // state must not trigger the prompt.
    EXPECT_EQ(QCoro::waitFor(service.currentAuthorizationState(true)), SystemNotificationState::notDetermined);
    EXPECT_EQ(center.requests, 0);

    // Can still be set here because no request has been made yet. The first post asks and turns
    // the status to denied, so the second post, 400 seconds later, reads that and leaves the
    // request count at 1.
    center.requestAnswer = false;
    EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::recovery, 1e9), true)),
              SystemNotificationState::denied);
    EXPECT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::recovery, 1e9 + 400), true)),
              SystemNotificationState::denied);
    EXPECT_EQ(center.requests, 1);
    EXPECT_TRUE(center.added.empty());
}

TEST(SystemNotificationService, RequestIsImmediateSilentAndIdentifiedByKindAndWholeSecond) {
    ScriptedCenter center;
    center.status = NotificationAuthorizationStatus::authorized;
    SystemNotificationService service(center);
    ASSERT_EQ(QCoro::waitFor(service.post(alert(ThermalAlertKind::critical, 1'714'560'000.9), true)),
              SystemNotificationState::authorized);
    ASSERT_EQ(center.added.size(), 1u);
    const NotificationRequest expected{
        .identifier = "torrivane.thermal.critical.1714560000",
        .title = "Critical Thermal Pressure",
        .body = "Xcode is driving the build workload.",
        .threadIdentifier = "torrivane.thermal",
        .categoryIdentifier = "critical",
        .interruptionLevel = NotificationInterruptionLevel::active,
        .playsSound = false,
    };
    EXPECT_EQ(center.added.front(), expected);

    struct Case {
        ThermalAlertKind kind;
        double issuedAt;
        const char* identifier;
    };
    // The fraction is cut off, not rounded: 1714560000.999 still ends in 1714560000 and 0.5 ends
    // in 0. Two alerts of one kind within the same whole second therefore share an identifier.
    const std::vector<Case> cases = {
        {ThermalAlertKind::sustainedThrottling, 1'714'560'000.0, "torrivane.thermal.sustainedThrottling.1714560000"},
        {ThermalAlertKind::sustainedThrottling, 1'714'560'000.999, "torrivane.thermal.sustainedThrottling.1714560000"},
        {ThermalAlertKind::recovery, 1'714'560'001.0, "torrivane.thermal.recovery.1714560001"},
        {ThermalAlertKind::recovery, 0.5, "torrivane.thermal.recovery.0"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SystemNotificationService::notificationIdentifier(alert(testCase.kind, testCase.issuedAt)),
                  testCase.identifier);
    }
}

TEST(SystemNotificationService, IsTheCentresDelegateAndShowsBannersInTheForeground) {
    ScriptedCenter center;
    {
        // The inner block ends the service before the centre, so the check after it can see that
        // the destructor cleared the pointer.
        SystemNotificationService service(center);
        ASSERT_EQ(center.delegate, &service);
        const auto options = center.delegate->userNotificationCenter(
            center, SystemNotificationService::notificationRequest(alert(ThermalAlertKind::critical, 1e9)));
        EXPECT_EQ(options,
                  (NotificationPresentationOptions{.banner = true, .list = true, .sound = false, .badge = false}));
    }
    EXPECT_EQ(center.delegate, nullptr);
}

} // namespace
} // namespace torrivane
