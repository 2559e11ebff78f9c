/*
 * Turns a Celsius reading into localized text through ICU, with a plain Celsius fallback when ICU
 * fails. Both public overloads drop an absent value, settle the locale and meet in format, which
 * rejects NaN and infinities and keeps its formatter between calls on the same thread.
 */
#include "app/TemperatureText.h"

#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include "base/Numeric.h"

namespace torrivane {

namespace {

std::optional<std::string> format(double celsius, const icu::Locale& locale) {
    if (!std::isfinite(celsius)) {
        return std::nullopt;
    }
    // Made once per thread and locale: building a formatter loads locale data.
    thread_local std::string formatterLocale;
    thread_local std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
    // Only the latest locale is cached, so calls alternating between de_DE and en_US rebuild the
    // formatter each time.
    if (!formatter || formatterLocale != locale.getName()) {
        // ICU converts the unit before rounding: 46.4 °C in en_US is 115.52 °F and shows 116,
        // where rounding the Celsius value first would give 115.
        formatter =
            std::make_unique<icu::number::LocalizedNumberFormatter>(icu::number::NumberFormatter::withLocale(locale)
                                                                        .unit(icu::MeasureUnit::getCelsius())
                                                                        .usage("weather")
                                                                        .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                                                                        .precision(icu::number::Precision::integer())
                                                                        .roundingMode(UNUM_ROUND_HALFUP)
                                                                        .sign(UNUM_SIGN_NEGATIVE)); // no "-0" for -0.4
        // Recorded after the formatter is built, so an exception during construction cannot pair
        // the new name with the old formatter.
        formatterLocale = locale.getName();
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = formatter->formatDouble(celsius, status);
    std::string text;
    if (U_SUCCESS(status)) {
        formatted.toString(status).toUTF8String(text);
    }
    // Both formatting and toString report into the same status, so this one test catches a failure
    // in either.
    if (U_FAILURE(status) || text.empty()) {
        // Without ICU's data: still whole degrees, in the unit of the input.
        return std::to_string(roundedToInteger<long long>(celsius)) + "\xC2\xB0"
                                                                      "C";
    }
    return text;
}

} // namespace

std::optional<std::string> formatTemperatureText(std::optional<double> celsius) {
    if (!celsius) {
        return std::nullopt;
    }
    return format(*celsius, icu::Locale::getDefault());
}

std::optional<std::string> formatTemperatureText(std::optional<double> celsius, std::string_view localeIdentifier) {
    if (!celsius) {
        return std::nullopt;
    }
    // ICU needs a NUL-terminated name, which a string_view does not promise; the temporary string
    // lives until the Locale is constructed.
    return format(*celsius, icu::Locale(std::string(localeIdentifier).c_str()));
}

} // namespace torrivane
