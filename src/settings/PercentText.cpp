#include "settings/PercentText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace torrivane {
namespace {

constexpr int maximumFractionLength = 15;

QString format(double percent, int fractionLength, const icu::Locale& locale) {
    fractionLength = std::clamp(fractionLength, 0, maximumFractionLength);
    // Made once per thread, locale and digit count: building one loads locale data.
    thread_local std::string formatterLocale;
    thread_local int formatterFractionLength = -1;
    thread_local std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
    if (!formatter || formatterLocale != locale.getName() || formatterFractionLength != fractionLength) {
        // The percent unit writes the value as it stands, so 7.5 is "7.5%"
        // without a multiplication that could move a binary value off a half.
        formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(locale)
                .unit(icu::NoUnit::percent())
                .precision(icu::number::Precision::fixedFraction(fractionLength)));
        formatterLocale = locale.getName();
        formatterFractionLength = fractionLength;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = formatter->formatDouble(percent, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status) || text.isEmpty()) {
        if (!std::isfinite(percent)) {
            return QStringLiteral("--");
        }
        return QString::number(percent, 'f', fractionLength) + QLatin1Char('%');
    }
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString formatPercent(double percent, int fractionLength) {
    return format(percent, fractionLength, icu::Locale::getDefault());
}

QString formatPercent(double percent, int fractionLength, std::string_view localeIdentifier) {
    return format(percent, fractionLength, icu::Locale(std::string(localeIdentifier).c_str()));
}

} // namespace torrivane
