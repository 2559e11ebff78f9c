#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "platform/Date.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace torrivane {

// Calendar days of the proleptic Gregorian calendar in one time zone. Copies
// share the zone, which is never changed, so they are usable from any thread.
class GregorianCalendar {
public:
    struct DayComponents {
        int year = 0;
        int month = 0;
        int day = 0;

        bool operator==(const DayComponents&) const = default;
    };

    // The system's current time zone, as ICU finds it ($TZ, then /etc/localtime).
    static GregorianCalendar current();

    // A zone by its identifier ("UTC", "Europe/Berlin"); an unknown one behaves as UTC.
    explicit GregorianCalendar(std::string_view timeZoneIdentifier);

    // Year, month and day of the date in this zone; all 0 for a date the
    // calendar cannot place (not finite, or beyond years -32767...32767).
    DayComponents dayComponents(Date date) const;

    std::string timeZoneIdentifier() const;

private:
    explicit GregorianCalendar(std::shared_ptr<const icu::TimeZone> timeZone);

    std::shared_ptr<const icu::TimeZone> timeZone_;
};

} // namespace torrivane
