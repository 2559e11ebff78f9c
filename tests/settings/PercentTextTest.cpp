/*
 * Checks that a value already in percent, so 7.5 and not 0.075, is written with the digits,
 * separators and sign spacing of the given locale.
 */
#include <gtest/gtest.h>

#include "settings/PercentText.h"

namespace torrivane {
namespace {

TEST(PercentText, WritesTheShareAsTheLocaleWritesPercentages) {
    struct Case {
        const char* locale;
        double percent;
        int fractionLength;
        QString expected;
    };
    // Named here because the two spaces look alike in an editor: in French the narrow one groups
    // thousands and the wider one stands before the sign.
    const QString noBreak(QChar(0x00A0));
    const QString narrowNoBreak(QChar(0x202F));
    // Every value is exact in binary, so no digit depends on a rounding rule.
    const Case cases[] = {
        {"en_US", 7.5, 2, "7.50%"},
        {"en_US", 100, 0, "100%"},
        {"en_US", 12.5, 2, "12.50%"},
        {"en_US", 0, 2, "0.00%"},
        {"en_US", 1234.5, 1, "1,234.5%"},
        {"en_US", 37.25, 1, "37.2%"}, // 37.25 is exact; a half rounds to even
        {"de_DE", 7.5, 2, "7,50" + noBreak + "%"},
        {"de_DE", 100, 0, "100" + noBreak + "%"},
        {"fr_FR", 7.5, 2, "7,50" + noBreak + "%"},
        {"fr_FR", 100, 0, "100" + noBreak + "%"},
        {"fr_FR", 1234.5, 1, "1" + narrowNoBreak + "234,5" + noBreak + "%"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(formatPercent(testCase.percent, testCase.fractionLength, testCase.locale), testCase.expected)
            << testCase.locale << " " << testCase.percent;
    }
}

TEST(PercentText, NegativeDigitCountsGiveWholeNumbers) {
    // A negative count is read as zero digits, and the half in 7.5 goes to the even neighbour, 8.
    EXPECT_EQ(formatPercent(7.5, -3, "en_US"), "8%");
}

} // namespace
} // namespace torrivane
