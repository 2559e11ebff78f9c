#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/ThermalHistory.h"
#include "platform/Date.h"

namespace torrivane {

// The root of "thermal-history.plist".
struct ThermalHistoryEnvelope {
    std::int64_t schemaVersion = 1; // written back as read, never checked
    std::vector<ThermalHistorySample> samples;
    std::optional<ThermalDailySummary> todaySummary;

    bool operator==(const ThermalHistoryEnvelope&) const = default;
};

// The history file's coding: an XML property list (version 1.0), written in
// one pass in the layout libplist gives one, read through libplist.
class ThermalHistoryFile {
public:
    // Far above a day of labels at the fastest cadence; a larger file is not
    // a history this program wrote and is not parsed.
    static constexpr std::size_t maximumBytes = 16 * 1024 * 1024;

    // The XML document. Every string and key is made XML-safe (see
    // `xmlSafeText`) and carriage returns are written as character
    // references, so both this reader and other property-list readers give
    // back exactly what was written.
    static std::string encode(const ThermalHistoryEnvelope& envelope);

    // The envelope, or none when the bytes are not a property list with every
    // required key of the right type (a level outside 0...3, a count beyond
    // 64 bits, a date outside what the format holds, text that is not UTF-8
    // all count as wrong), or when it nests deeper or holds more values than
    // a history can (it is then not parsed at all). Unknown keys are ignored;
    // values are taken as stored, without the initialisers' clamps. A binary
    // property list with the same content reads too.
    static std::optional<ThermalHistoryEnvelope> decode(std::string_view bytes);

    // The moment a date keeps in the file: whole seconds, truncated toward the
    // past, within the dates the format holds (late 1933 to early 2069); the start
    // of 1970 for a date that is not a number.
    static Date storedDate(Date date);
};

} // namespace torrivane
