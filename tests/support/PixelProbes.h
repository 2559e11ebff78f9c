/*
 * Compares and mixes colours for tests that check drawn pixels.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QColor>
#include <gtest/gtest.h>

namespace torrivane::testing {

// Colours compare within a small tolerance: antialiasing and premultiplied storage round.
inline ::testing::AssertionResult colorNear(QColor actual, QColor expected, int tolerance = 3) {
    actual = actual.toRgb();
    expected = expected.toRgb();
    // The worst channel decides: with a tolerance of 3, a difference of 3 passes and 4 fails.
    // Alpha is not compared.
    const int delta = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                                std::abs(actual.blue() - expected.blue())});
    if (delta <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// `top` at an opacity over an opaque `bottom`.
inline QColor blend(QColor top, double opacity, QColor bottom) {
    top = top.toRgb();
    bottom = bottom.toRgb();
    // Rounds to the nearest step, halves upwards: 255 at 0.5 over 0 gives 127.5, so 128. The alpha
    // of `top` is ignored; only `opacity` counts.
    auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

} // namespace torrivane::testing
