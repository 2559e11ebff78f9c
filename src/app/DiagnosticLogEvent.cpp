/*
 * Converts diagnostic log events to JSON objects and back, with helpers that turn UUIDs and dates
 * into text and parse them again. Encoding writes times in whole seconds of UTC, while parsing
 * also takes fractions and zone offsets. Decoding is strict: one missing or malformed member makes
 * the whole event come back as nothing, and members it does not know are ignored. The functions
 * share no state.
 */
#include "app/DiagnosticLogEvent.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace torrivane {

namespace {

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isHexDigit(char character) {
    return isDigit(character) || (character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F');
}

// The value of `count` decimal digits at `offset`, or nothing.
std::optional<int> digits(std::string_view text, std::size_t offset, std::size_t count) {
    // The offset is tested first because the subtraction is unsigned: with 5 characters and offset
    // 8 it would wrap to a huge number and pass.
    if (offset > text.size() || text.size() - offset < count) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t index = offset; index < offset + count; ++index) {
        if (!isDigit(text[index])) {
            return std::nullopt;
        }
        value = value * 10 + (text[index] - '0');
    }
    return value;
}

// The result points into `object`, so it is valid only while that JSON value lives unchanged. Null
// stands for both a missing member and one that is not a string.
const std::string* stringMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    return found->get_ptr<const std::string*>();
}

} // namespace

std::string uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> uuidFromText(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        // The shape is checked here because `QUuid::fromString` reports bad text only by returning
        // a null UUID. Both letter cases pass.
        if (hyphen ? text[index] != '-' : !isHexDigit(text[index])) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QAnyStringView(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

std::string iso8601Text(Date date) {
    using namespace std::chrono;
    // Rounds down, also before 1970: -0.5 becomes -1, which is 23:59:59 on the last day of 1969.
    double seconds = std::floor(secondsSince1970(date));
    // Four-digit years only; a clock that far off is not worth a wider format.
    constexpr double earliest = -62167219200.0; // 0000-01-01T00:00:00Z
    constexpr double latest = 253402300799.0;   // 9999-12-31T23:59:59Z
    // Written as a negation so that NaN is caught too and becomes the earliest date; the cast to
    // an integer below needs a finite value in range.
    if (!(seconds >= earliest)) {
        seconds = earliest;
    } else if (seconds > latest) {
        seconds = latest;
    }
    const sys_seconds whole{std::chrono::seconds{static_cast<long long>(seconds)}};
    const sys_days day = floor<days>(whole);
    const year_month_day calendar{day};
    const hh_mm_ss<std::chrono::seconds> time{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendar.year()),
                  static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<Date> dateFromISO8601(std::string_view text) {
    using namespace std::chrono;
    const auto yearValue = digits(text, 0, 4);
    const auto monthValue = digits(text, 5, 2);
    const auto dayValue = digits(text, 8, 2);
    const auto hourValue = digits(text, 11, 2);
    const auto minuteValue = digits(text, 14, 2);
    const auto secondValue = digits(text, 17, 2);
    // The separators are read only after all digit groups were found. The seconds at 17 and 18
    // prove that there are at least 19 characters, so these indexes are in range.
    if (!yearValue || !monthValue || !dayValue || !hourValue || !minuteValue || !secondValue || text[4] != '-' ||
        text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const year_month_day calendar{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                                  day{static_cast<unsigned>(*dayValue)}};
    // `ok` rejects days that do not exist, such as 30 February. A leap second written as 60 is
    // refused as well.
    if (!calendar.ok() || *hourValue > 23 || *minuteValue > 59 || *secondValue > 59) {
        return std::nullopt;
    }
    std::size_t offset = 19;
    double fraction = 0;
    if (offset < text.size() && text[offset] == '.') {
        ++offset;
        double scale = 0.1;
        const std::size_t firstDigit = offset;
        // Each digit counts a tenth of the one before: ".25" gives 0.1 * 2 + 0.01 * 5 = 0.25.
        while (offset < text.size() && isDigit(text[offset])) {
            fraction += scale * (text[offset] - '0');
            scale /= 10;
            ++offset;
        }
        if (offset == firstDigit) {
            return std::nullopt;
        }
    }
    int zoneSeconds = 0;
    if (offset < text.size() && (text[offset] == 'Z' || text[offset] == 'z')) {
        ++offset;
    } else if (offset < text.size() && (text[offset] == '+' || text[offset] == '-')) {
        const int sign = text[offset] == '-' ? -1 : 1;
        const auto zoneHours = digits(text, offset + 1, 2);
        const auto zoneMinutes = digits(text, offset + 4, 2);
        // Minutes found at `offset + 4` prove that the colon's place before them exists, so it is
        // tested after them.
        if (!zoneHours || !zoneMinutes || text[offset + 3] != ':' || *zoneHours > 23 || *zoneMinutes > 59) {
            return std::nullopt;
        }
        zoneSeconds = sign * (*zoneHours * 3600 + *zoneMinutes * 60);
        offset += 6;
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole date invalid.
    if (offset != text.size()) {
        return std::nullopt;
    }
    // The zone offset is subtracted to reach UTC: 12:00:00+02:00 is 43200 - 7200 = 36000 seconds
    // into the day, or 10:00.
    const double seconds = static_cast<double>(sys_days{calendar}.time_since_epoch().count()) * 86400.0 +
                           *hourValue * 3600.0 + *minuteValue * 60.0 + *secondValue - zoneSeconds + fraction;
    return dateFromSecondsSince1970(seconds);
}

nlohmann::json encodedDiagnosticLogEvent(const DiagnosticLogEvent& event) {
    nlohmann::json metadata = nlohmann::json::object();
    for (const auto& [key, value] : event.metadata) {
        metadata[key] = value;
    }
    // Text that is not valid UTF-8 goes unnoticed here; the JSON library throws only when the
    // object is dumped.
    return nlohmann::json{
        {"category", std::string(toRawValue(event.category))},
        {"id", uuidText(event.id)},
        {"level", std::string(toRawValue(event.level))},
        {"message", event.message},
        {"metadata", std::move(metadata)},
        {"timestamp", iso8601Text(event.timestamp)},
    };
}

std::optional<DiagnosticLogEvent> decodedDiagnosticLogEvent(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const std::string* id = stringMember(object, "id");
    const std::string* timestamp = stringMember(object, "timestamp");
    const std::string* level = stringMember(object, "level");
    const std::string* category = stringMember(object, "category");
    const std::string* message = stringMember(object, "message");
    const auto metadata = object.find("metadata");
    if (!id || !timestamp || !level || !category || !message || metadata == object.end() || !metadata->is_object()) {
        return std::nullopt;
    }
    DiagnosticLogEvent event;
    const auto uuid = uuidFromText(*id);
    const auto date = dateFromISO8601(*timestamp);
    const auto levelValue = fromRawValue<DiagnosticLogLevel>(std::string_view(*level));
    const auto categoryValue = fromRawValue<DiagnosticLogCategory>(std::string_view(*category));
    if (!uuid || !date || !levelValue || !categoryValue) {
        return std::nullopt;
    }
    for (const auto& [key, value] : metadata->items()) {
        // A single value that is not a string rejects the event, rather than being dropped from
        // its metadata.
        if (!value.is_string()) {
            return std::nullopt;
        }
        event.metadata.emplace(key, value.get<std::string>());
    }
    event.id = *uuid;
    event.timestamp = *date;
    event.level = *levelValue;
    event.category = *categoryValue;
    event.message = *message;
    return event;
}

} // namespace torrivane
