/*
 * Turns an instant into a calendar day: ICU supplies the zone's offset at that instant, and
 * std::chrono splits the shifted day count into year, month and day. Every zone passes through one
 * private constructor that replaces null with GMT, so the other methods use it without a null
 * test.
 */
#include "assistant/GregorianCalendar.h"

#include <chrono>
#include <cmath>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace torrivane {

namespace {

// Whole years -32767...32767 lie within about 1.04e12 s of 1970.
constexpr double representableSeconds = 1.0e12;

} // namespace

GregorianCalendar GregorianCalendar::current() {
    return GregorianCalendar(std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()));
}

GregorianCalendar::GregorianCalendar(std::string_view timeZoneIdentifier)
    : GregorianCalendar(std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
          icu::StringPiece(timeZoneIdentifier.data(), static_cast<int32_t>(timeZoneIdentifier.size())))))) {}

GregorianCalendar::GregorianCalendar(std::shared_ptr<const icu::TimeZone> timeZone) : timeZone_(std::move(timeZone)) {
    if (!timeZone_) {
        timeZone_.reset(icu::TimeZone::getGMT()->clone());
    }
}

GregorianCalendar::DayComponents GregorianCalendar::dayComponents(Date date) const {
    const double seconds = secondsSince1970(date);
    // Must come before the cast to int below: within this bound the day count stays near 11.6
    // million at most, while NaN has no defined conversion.
    if (!std::isfinite(seconds) || std::fabs(seconds) > representableSeconds) {
        return {};
    }
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes and returns milliseconds; false marks the time as UTC, not local wall time.
    timeZone_->getOffset(seconds * 1000.0, false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status)) {
        rawOffset = 0;
        daylightOffset = 0;
    }
    const double local = seconds + (static_cast<double>(rawOffset) + static_cast<double>(daylightOffset)) / 1000.0;
    // Floor keeps times before 1970 on the right day: -1 s in UTC gives day -1, 1969-12-31, where
    // truncation would give day 0.
    const auto days = std::chrono::sys_days{std::chrono::days{static_cast<int>(std::floor(local / 86400.0))}};
    const std::chrono::year_month_day components{days};
    if (!components.ok()) {
        return {};
    }
    return {static_cast<int>(components.year()), static_cast<int>(static_cast<unsigned>(components.month())),
            static_cast<int>(static_cast<unsigned>(components.day()))};
}

std::string GregorianCalendar::timeZoneIdentifier() const {
    icu::UnicodeString identifier;
    timeZone_->getID(identifier);
    std::string result;
    identifier.toUTF8String(result);
    return result;
}

} // namespace torrivane
