/*
 * Builds an XML property list in one growing string, from front to back. Construction writes the
 * prolog and the plist start tag, the calls in between append keys, values and container tags, and
 * finish adds the end tag and hands the string over. The caller supplies the structure: a key
 * before its value, a close for each container opened as not empty, and finish last. That order is
 * not checked here.
 */
#include "assistant/XMLPropertyListWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/UnicodeText.h"

namespace torrivane {

namespace {

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Rounds down where plain division rounds toward zero: -1 by 86400 gives -1, not 0. This holds for
// positive divisors, as used here.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's algorithm).
CivilDate civilFromDays(std::int64_t days) {
    // Counts from 1 March of year 0, so a leap day ends its year. Day 0 becomes 719468: era 4, day
    // 135080 of it, year 369, day 306, shifted month 10, hence 1 January 1970.
    days += 719'468;
    const std::int64_t era = floorDivide(days, 146'097);
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Leap days are taken out before dividing by 365. The last term keeps the era's final day,
    // 146096, in year 399 instead of 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March on repeat in runs of 153 days per five. Values 10 and 11 are January and
    // February, which belong to the next calendar year.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

XMLPropertyListWriter::XMLPropertyListWriter(std::size_t expectedBytes) {
    document_.reserve(expectedBytes);
    document_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n");
}

// The text is moved out, so the writer is spent afterwards. Containers still open are not closed
// here.
std::string XMLPropertyListWriter::finish() && {
    document_.append("</plist>\n");
    return std::move(document_);
}

void XMLPropertyListWriter::key(std::string_view name) {
    indent();
    document_.append("<key>");
    appendText(name);
    document_.append("</key>\n");
}

void XMLPropertyListWriter::string(std::string_view text) {
    indent();
    document_.append("<string>");
    appendText(text);
    document_.append("</string>\n");
}

// The name goes in unescaped, so it must be free of markup characters; other names need key.
void XMLPropertyListWriter::fixedKey(std::string_view name) {
    indent();
    document_.append("<key>");
    document_.append(name);
    document_.append("</key>\n");
}

void XMLPropertyListWriter::integer(std::int64_t value) {
    // The longest value has 20 characters with its sign, so the conversion cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    element("integer", std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void XMLPropertyListWriter::real(double value) {
    char digits[32];
    std::string_view text;
    if (std::isnan(value)) {
        text = "nan";
    } else if (std::isinf(value)) {
        text = value > 0 ? "+infinity" : "-infinity";
    } else if (value == 0) {
        // Negative zero comes here too and loses its sign.
        text = "0.0";
    } else {
        // 17 significant digits bring back the same double: 0.1 is written as 0.10000000000000001.
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
        text = std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    element("real", text);
}

void XMLPropertyListWriter::boolean(bool value) {
    indent();
    document_.append(value ? "<true/>\n" : "<false/>\n");
}

void XMLPropertyListWriter::date(std::int32_t secondsSinceReference) {
    // Widened first, as the sum can exceed 32 bits. An input of -1 gives day 11322 and second
    // 86399, written as 2000-12-31T23:59:59Z.
    const std::int64_t seconds = static_cast<std::int64_t>(secondsSinceReference) + 978'307'200;
    const std::int64_t days = floorDivide(seconds, 86'400);
    const std::int64_t secondOfDay = seconds - days * 86'400;
    const auto [year, month, day] = civilFromDays(days);
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year), month,
                      day, static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                      static_cast<long long>(secondOfDay % 60));
    element("date", std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
}

void XMLPropertyListWriter::open(std::string_view tag, bool empty) {
    indent();
    document_.append(tag);
    document_.push_back('\n');
    // An empty container is complete in its one tag, so no close may follow it.
    if (!empty) {
        ++depth_;
    }
}

void XMLPropertyListWriter::close(std::string_view tag) {
    // Lowered before indenting, so the end tag is placed at the depth its start tag had.
    --depth_;
    indent();
    document_.append(tag);
    document_.push_back('\n');
}

void XMLPropertyListWriter::element(std::string_view tag, std::string_view text) {
    indent();
    document_.push_back('<');
    document_.append(tag);
    document_.push_back('>');
    document_.append(text);
    document_.append("</");
    document_.append(tag);
    document_.append(">\n");
}

void XMLPropertyListWriter::appendText(std::string_view text) {
    // Printable ASCII skips xmlSafeText and its copy; markup characters in it are still escaped
    // below.
    const bool plain = std::all_of(text.begin(), text.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 0x20 && byte < 0x7f;
    });
    const std::string safe = plain ? std::string() : xmlSafeText(text);
    for (const char character : plain ? text : std::string_view(safe)) {
        switch (character) {
        case '<':
            document_.append("&lt;");
            break;
        case '>':
            document_.append("&gt;");
            break;
        case '&':
            document_.append("&amp;");
            break;
        // An XML parser turns a bare carriage return into a line feed; the reference survives.
        case '\r':
            document_.append("&#13;");
            break;
        default:
            document_.push_back(character);
        }
    }
}

} // namespace torrivane
