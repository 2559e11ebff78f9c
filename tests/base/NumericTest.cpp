/*
 * Checks that parseDecimal accepts a text just when all of it is a decimal number that fits the
 * requested type. Each text is parsed as signed 64-bit and as unsigned 32-bit, so one table covers
 * both ranges.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Numeric.h"

namespace torrivane {
namespace {

TEST(Numeric, ParseDecimalTakesExactlyTheDigits) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> signedValue;
        std::optional<std::uint32_t> unsignedValue;
    };
    // The limits sit on neighbouring rows: 4294967295 fits 32 unsigned bits and 4294967296 does
    // not. One past INT64_MAX yields no value instead of wrapping or saturating.
    const Case cases[] = {
        {"0", 0, 0u},
        {"42", 42, 42u},
        {"-7", -7, std::nullopt},
        {"4294967295", 4294967295, 4294967295u},
        {"4294967296", 4294967296, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1x", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(parseDecimal<std::int64_t>(testCase.text), testCase.signedValue) << testCase.text;
        EXPECT_EQ(parseDecimal<std::uint32_t>(testCase.text), testCase.unsignedValue) << testCase.text;
    }
}

} // namespace
} // namespace torrivane
