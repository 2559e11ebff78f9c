/*
 * Checks that an alert kind converts from its raw string on an exact match alone, and that alerts
 * of one kind share an identity even when their issue times make them unequal.
 */
#include <gtest/gtest.h>

#include "assistant/ThermalAlert.h"

namespace torrivane {
namespace {

TEST(ThermalAlertKind, RawValuesAreTheCaseNamesExactly) {
    EXPECT_EQ(fromRawValue<ThermalAlertKind>(std::string_view("sustainedThrottling")),
              ThermalAlertKind::sustainedThrottling);
    EXPECT_EQ(fromRawValue<ThermalAlertKind>(std::string_view("critical")), ThermalAlertKind::critical);
    EXPECT_EQ(fromRawValue<ThermalAlertKind>(std::string_view("recovery")), ThermalAlertKind::recovery);
    // Matching neither folds case, trims nor accepts a prefix: "recovery " fails through its
    // trailing space alone.
    for (const std::string_view other : {"Critical", "", "sustained", "recovery "}) {
        EXPECT_EQ(fromRawValue<ThermalAlertKind>(other), std::nullopt) << other;
    }
    const auto cases = allCases<ThermalAlertKind>();
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(toRawValue(cases[0]), "sustainedThrottling");
    EXPECT_EQ(toRawValue(cases[2]), "recovery");
}

TEST(ThermalAlert, EqualityComparesEveryFieldIdentityOnlyTheKind) {
    const ThermalAlert alert{ThermalAlertKind::critical, "Title", "Body", dateFromSecondsSince1970(10)};
    ThermalAlert later = alert;
    later.issuedAt = dateFromSecondsSince1970(11);
    EXPECT_EQ(alert, alert);
    EXPECT_NE(alert, later);
    EXPECT_EQ(alert.id(), later.id());
}

} // namespace
} // namespace torrivane
