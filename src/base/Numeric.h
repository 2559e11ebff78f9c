#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace torrivane {

// Clamps used by the value types' initialisers. NaN is not an ordering
// accident here: it becomes the lower bound, so no NaN survives a clamp.
inline double clampedDouble(double value, double lower, double upper) {
    if (std::isnan(value)) {
        return lower;
    }
    return std::min(std::max(value, lower), upper);
}

// At least `lower`; NaN becomes `lower`. Infinity stays infinity.
inline double atLeast(double value, double lower) {
    if (std::isnan(value)) {
        return lower;
    }
    return std::max(value, lower);
}

template <typename Integer> constexpr Integer clampedInteger(Integer value, Integer lower, Integer upper) {
    return std::min(std::max(value, lower), upper);
}

// a + b, saturating at the integer's range instead of wrapping.
template <typename Integer> constexpr Integer saturatingAdd(Integer a, Integer b) {
    Integer sum{};
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
    }
    return sum;
}

// Rounds to the nearest integer, halves away from zero.
inline double roundedHalfAwayFromZero(double value) {
    return std::round(value);
}

// Rounds halves away from zero and converts, saturating at the integer's range;
// NaN gives `nanValue`. Never undefined behaviour, whatever the input.
template <typename Integer = std::int64_t> Integer roundedToInteger(double value, Integer nanValue = 0) {
    if (std::isnan(value)) {
        return nanValue;
    }
    const double rounded = std::round(value);
    // The largest integers are not exactly representable as doubles: compare
    // against 2^(digits) computed exactly, not against max() converted.
    constexpr double upperExclusive =
        static_cast<double>(Integer{1} << (std::numeric_limits<Integer>::digits - 1)) * 2.0;
    if (rounded >= upperExclusive) {
        return std::numeric_limits<Integer>::max();
    }
    if (rounded < static_cast<double>(std::numeric_limits<Integer>::min())) {
        return std::numeric_limits<Integer>::min();
    }
    return static_cast<Integer>(rounded);
}

// The integer `text` spells in decimal: exactly the digits, and a "-" for
// signed types; no blanks, no "+", nothing when the value does not fit.
template <typename Integer> std::optional<Integer> parseDecimal(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace torrivane
