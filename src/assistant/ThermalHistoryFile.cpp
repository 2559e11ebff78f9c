/*
 * Writes the thermal history as an XML property list and reads it back from XML or binary form.
 * encode walks the envelope through writeSample and writeSummary; decode bounds the input, has
 * libplist build a tree and copies it into plain records. Reading is all or nothing: a required
 * field that is missing, or a known one of the wrong type, refuses the whole file. Flags and
 * durations share one key table for both directions, while the other key names stand in the writer
 * and again in the decoder and must change together.
 */
#include "assistant/ThermalHistoryFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include <plist/plist.h>

#include "assistant/XMLPropertyListWriter.h"
#include "base/Numeric.h"
#include "base/RawValue.h"
#include "base/UnicodeText.h"
#include "platform/PropertyListBounds.h"
#include "platform/PropertyListNode.h"

namespace torrivane {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC; libplist
// 2.2 keeps them in 32 bits and marks a date it could not hold with the
// smallest value, so that value is never written and never accepted.
constexpr double referenceDateSince1970 = 978307200.0;
// The range reaches about 68 years to either side of 2001. A double holds every 32-bit integer
// exactly, so a date clamped to a bound converts back without rounding.
constexpr double smallestStoredSeconds = static_cast<double>(std::numeric_limits<int32_t>::min()) + 1.0;
constexpr double largestStoredSeconds = static_cast<double>(std::numeric_limits<int32_t>::max());

// The history nests four containers deep and holds some tens of thousands of
// values at the fastest cadence; unknown keys may add a little of either.
constexpr PropertyListBounds historyBounds = standardPropertyListBounds;

// libplist hands out texts allocated with malloc, so they must go back through free and not
// delete.
struct MallocFree {
    void operator()(char* text) const { std::free(text); }
};
using OwnedText = std::unique_ptr<char, MallocFree>;

// ---- writing

// Dictionaries whose keys are all required and of one type: the key names are
// written and read from the same table.
template <typename Record, typename Field>
using Fields = std::initializer_list<std::pair<const char*, Field Record::*>>;

// The entries are written in this order. Adding one also makes it required on reading, so files
// written before would be refused by decodeFields. The list is initialized at namespace scope,
// which keeps its backing array alive for the whole program.
const Fields<ThermalHistoryContextFlags, bool> contextFlagFields = {
    {"hasExternalDisplay", &ThermalHistoryContextFlags::hasExternalDisplay},
    {"isProbableClamshell", &ThermalHistoryContextFlags::isProbableClamshell},
    {"isExternalPowerConnected", &ThermalHistoryContextFlags::isExternalPowerConnected},
    {"isLowPowerModeEnabled", &ThermalHistoryContextFlags::isLowPowerModeEnabled},
    {"isSustainedPressure", &ThermalHistoryContextFlags::isSustainedPressure},
    {"isIndexingOrSetupLikely", &ThermalHistoryContextFlags::isIndexingOrSetupLikely},
};

const Fields<ThermalLevelDurations, double> durationFields = {
    {"normal", &ThermalLevelDurations::normal},
    {"fair", &ThermalLevelDurations::fair},
    {"serious", &ThermalLevelDurations::serious},
    {"critical", &ThermalLevelDurations::critical},
};

void writeDate(XMLPropertyListWriter& writer, Date date) {
    // storedDate has already dropped the fraction and clamped the range, which is what makes the
    // cast to 32 bits valid. A date 978307201.7 s after 1970 becomes 978307201 and is written as 1
    // s.
    const double seconds = secondsSince1970(ThermalHistoryFile::storedDate(date)) - referenceDateSince1970;
    writer.date(static_cast<int32_t>(seconds));
}

void writeSample(XMLPropertyListWriter& writer, const ThermalHistorySample& sample) {
    writer.beginDictionary(false);
    writer.fixedKey("measuredAt");
    writeDate(writer, sample.measuredAt);
    writer.fixedKey("level");
    writer.integer(toRawValue(sample.level));
    writer.fixedKey("score");
    writer.integer(sample.score);
    // An absent value leaves its key out. readOptional takes a missing key as absent, so the
    // difference between absent and 0 survives a round trip.
    if (sample.globalCPUPercent) {
        writer.fixedKey("globalCPUPercent");
        writer.real(*sample.globalCPUPercent);
    }
    if (sample.temperatureCelsius) {
        writer.fixedKey("temperatureCelsius");
        writer.real(*sample.temperatureCelsius);
    }
    if (sample.topOffenderLabel) {
        writer.fixedKey("topOffenderLabel");
        writer.string(*sample.topOffenderLabel);
    }
    if (sample.topOffenderBundleIdentifier) {
        writer.fixedKey("topOffenderBundleIdentifier");
        writer.string(*sample.topOffenderBundleIdentifier);
    }
    writer.fixedKey("contextFlags");
    writer.beginDictionary(false);
    for (const auto& [key, member] : contextFlagFields) {
        writer.fixedKey(key);
        writer.boolean(sample.contextFlags.*member);
    }
    writer.endDictionary();
    writer.endDictionary();
}

// Labels read from a foreign file may become equal once made XML-safe. Counts
// of such labels are added, so that no key silently replaces another; of
// their bundle identifiers the last one is kept, at the place of the first.
template <typename Value, typename Merge>
std::vector<std::pair<std::string, Value>> xmlSafeKeys(const std::map<std::string, Value>& entries, Merge merge) {
    // The vector keeps the order of first appearance, and the map beside it finds the place of a
    // key already seen. Three keys whose XML forms are A, B and A give the entries A and B, with
    // the third value merged into entry 0.
    std::vector<std::pair<std::string, Value>> result;
    result.reserve(entries.size());
    std::map<std::string, std::size_t> indexBySafeKey;
    for (const auto& [key, value] : entries) {
        std::string safe = xmlSafeText(key);
        // result.size() is the index the new entry will get. For a known key try_emplace leaves
        // the stored index alone. The map takes a copy of `safe`, so the string can still be moved
        // into the vector below.
        const auto [found, inserted] = indexBySafeKey.try_emplace(safe, result.size());
        if (inserted) {
            result.emplace_back(std::move(safe), value);
        } else {
            merge(result[found->second].second, value);
        }
    }
    return result;
}

void writeSummary(XMLPropertyListWriter& writer, const ThermalDailySummary& summary) {
    writer.beginDictionary(false);
    writer.fixedKey("dayIdentifier");
    writer.string(summary.dayIdentifier);
    writer.fixedKey("levelDurations");
    writer.beginDictionary(false);
    for (const auto& [key, member] : durationFields) {
        writer.fixedKey(key);
        writer.real(summary.levelDurations.*member);
    }
    writer.endDictionary();
    writer.fixedKey("throttlingEpisodeCount");
    writer.integer(summary.throttlingEpisodeCount);
    writer.fixedKey("criticalEpisodeCount");
    writer.integer(summary.criticalEpisodeCount);
    // Sorted by the safe key, as a dictionary built from a sorted map of them is.
    std::map<std::string, std::int64_t> counts;
    for (const auto& [label, count] : summary.topOffenderCounts) {
        // A label seen for the first time starts from 0. Two labels with the same XML form and
        // counts 3 and 4 are written as one entry of 7, and a sum too large for the type stays at
        // its limit.
        auto& total = counts[xmlSafeText(label)];
        total = saturatingAdd(total, count);
    }
    writer.fixedKey("topOffenderCounts");
    // The argument says whether the dictionary is empty. An empty one is complete after this call,
    // so endDictionary must be skipped for it; the arrays follow the same pattern.
    writer.beginDictionary(counts.empty());
    for (const auto& [label, count] : counts) {
        writer.key(label);
        writer.integer(count);
    }
    if (!counts.empty()) {
        writer.endDictionary();
    }
    // An absent map writes no key, while an empty map writes an empty dictionary, so that reading
    // can tell the two apart.
    if (summary.topOffenderBundleIdentifiers) {
        const auto identifiers = xmlSafeKeys(*summary.topOffenderBundleIdentifiers,
                                             [](std::string& kept, const std::string& later) { kept = later; });
        writer.fixedKey("topOffenderBundleIdentifiers");
        writer.beginDictionary(identifiers.empty());
        for (const auto& [label, identifier] : identifiers) {
            writer.key(label);
            writer.string(identifier);
        }
        if (!identifiers.empty()) {
            writer.endDictionary();
        }
    }
    writer.fixedKey("updatedAt");
    writeDate(writer, summary.updatedAt);
    writer.endDictionary();
}

// ---- reading

// XML's end-of-line handling, which libplist 2.2 leaves out: a raw carriage
// return, alone or before a line feed, reads as a line feed, as every other
// XML reader gives it. A written reference ("&#13;") stays a carriage return.
std::string normalizingLineEnds(std::string_view xml) {
    // Text without a carriage return, the usual case for files written here, is copied unchanged.
    if (xml.find('\r') == std::string_view::npos) {
        return std::string(xml);
    }
    std::string result;
    result.reserve(xml.size());
    for (std::size_t index = 0; index < xml.size(); ++index) {
        if (xml[index] != '\r') {
            // A carriage return before a line feed is dropped, and the line feed is copied in the
            // next round. One that stands alone becomes a line feed, also at the very end. So CR
            // CR LF gives two line feeds, one for the lone CR and one for the pair.
            result.push_back(xml[index]);
        } else if (index + 1 >= xml.size() || xml[index + 1] != '\n') {
            result.push_back('\n');
        }
    }
    return result;
}

// The returned node still belongs to the dictionary and must not be freed. A missing key gives
// null.
plist_t item(plist_t dictionary, const char* key) {
    return plist_dict_get_item(dictionary, key);
}

bool isType(plist_t node, plist_type type) {
    // Treating null as a mismatch lets the readers below take the result of item directly, so a
    // missing key is refused like a wrong type.
    return node != nullptr && plist_get_node_type(node) == type;
}

std::optional<int> intValue(plist_t node) {
    const auto value = propertyListSignedInteger(node);
    // The range is checked before the cast, so 4294967297 is refused and does not wrap round to 1.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> realValue(plist_t node) {
    // Only a real node is accepted. An integer node is refused even where its number would fit,
    // which is why the writer uses real for these fields.
    if (!isType(node, PLIST_REAL)) {
        return std::nullopt;
    }
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
}

std::optional<bool> boolValue(plist_t node) {
    if (!isType(node, PLIST_BOOLEAN)) {
        return std::nullopt;
    }
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

std::optional<std::string> validText(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    // If the repaired text differs from the original, something in it was not valid UTF-8. Such
    // text is refused here, not repaired, so a decoded string is exactly what the file holds.
    if (validUTF8(value) != value) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> stringValue(plist_t node) {
    if (!isType(node, PLIST_STRING)) {
        return std::nullopt;
    }
    char* raw = nullptr;
    plist_get_string_val(node, &raw);
    // Ownership is taken before the check, so the text is freed on every way out, and it lives
    // until validText has copied it.
    const OwnedText owned(raw);
    return validText(raw);
}

std::optional<Date> dateValue(plist_t node) {
    if (!isType(node, PLIST_DATE)) {
        return std::nullopt;
    }
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    if (seconds == std::numeric_limits<int32_t>::min()) {
        return std::nullopt;
    }
    // Files from elsewhere may carry fractions of a second: 1 s and 500000 microseconds give
    // 978307201.5 s after 1970. They are kept on reading and dropped by the next write.
    return dateFromSecondsSince1970(referenceDateSince1970 + static_cast<double>(seconds) +
                                    static_cast<double>(microseconds) / 1e6);
}

// Calls `visit(key, value)` for every entry; false as soon as a key is not
// UTF-8 or `visit` refuses a value.
template <typename Visit> bool forEachEntry(plist_t dictionary, Visit&& visit) {
    // A missing dictionary arrives as null and gives false, whereas an empty one gives true
    // without a single visit.
    if (!isType(dictionary, PLIST_DICT)) {
        return false;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    // libplist allocates the iterator with malloc and leaves freeing it to the caller.
    const std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        // The key is a copy that the caller frees, hence a new owner in each round. The value
        // still belongs to the dictionary. A null key marks the end.
        plist_dict_next_item(dictionary, iterator, &rawKey, &value);
        const OwnedText ownedKey(rawKey);
        if (rawKey == nullptr) {
            return true;
        }
        const auto key = validText(rawKey);
        if (!key || !visit(*key, value)) {
            return false;
        }
    }
}

// Every field required; values as stored (no clamp).
template <typename Record, typename Field, typename Read>
std::optional<Record> decodeFields(plist_t node, const Fields<Record, Field>& fields, Read read) {
    if (!isType(node, PLIST_DICT)) {
        return std::nullopt;
    }
    Record record;
    // Only keys from the table are looked up, so unknown keys in the dictionary are ignored, while
    // the first missing or unreadable one refuses the record.
    for (const auto& [key, member] : fields) {
        const auto value = read(item(node, key));
        if (!value) {
            return std::nullopt;
        }
        record.*member = *value;
    }
    return record;
}

// An optional field: absent is fine, present with the wrong type is not.
template <typename Value, typename Read>
bool readOptional(plist_t dictionary, const char* key, Read read, std::optional<Value>& target) {
    const plist_t node = item(dictionary, key);
    if (node == nullptr) {
        return true;
    }
    // A node of the wrong type leaves the target empty and gives false, and the caller then gives
    // up the whole record.
    target = read(node);
    return target.has_value();
}

std::optional<ThermalHistorySample> decodeSample(plist_t node) {
    if (!isType(node, PLIST_DICT)) {
        return std::nullopt;
    }
    const auto measuredAt = dateValue(item(node, "measuredAt"));
    const auto levelRaw = intValue(item(node, "level"));
    // A number that matches no level gives no value, and the sample is refused below; it is not
    // mapped to the nearest level.
    const auto level = levelRaw ? fromRawValue<ThermalLevel>(*levelRaw) : std::nullopt;
    const auto score = intValue(item(node, "score"));
    const auto flags = decodeFields(item(node, "contextFlags"), contextFlagFields, boolValue);
    if (!measuredAt || !level || !score || !flags) {
        return std::nullopt;
    }
    // The sample is filled field by field because the constructor with arguments would clamp and
    // clean: a stored score of 150 stays 150.
    ThermalHistorySample sample;
    sample.measuredAt = *measuredAt;
    sample.level = *level;
    sample.score = *score;
    sample.contextFlags = *flags;
    if (!readOptional(node, "globalCPUPercent", realValue, sample.globalCPUPercent) ||
        !readOptional(node, "temperatureCelsius", realValue, sample.temperatureCelsius) ||
        !readOptional(node, "topOffenderLabel", stringValue, sample.topOffenderLabel) ||
        !readOptional(node, "topOffenderBundleIdentifier", stringValue, sample.topOffenderBundleIdentifier)) {
        return std::nullopt;
    }
    return sample;
}

std::optional<ThermalDailySummary> decodeSummary(plist_t node) {
    if (!isType(node, PLIST_DICT)) {
        return std::nullopt;
    }
    ThermalDailySummary summary;
    const auto dayIdentifier = stringValue(item(node, "dayIdentifier"));
    const auto durations = decodeFields(item(node, "levelDurations"), durationFields, realValue);
    const auto throttling = propertyListSignedInteger(item(node, "throttlingEpisodeCount"));
    const auto critical = propertyListSignedInteger(item(node, "criticalEpisodeCount"));
    const auto updatedAt = dateValue(item(node, "updatedAt"));
    // The counts go straight into the summary. That does no harm when a later entry is bad, since
    // the half-filled summary is then dropped. Returning false ends the walk at the first count
    // that is not an integer.
    const bool countsRead = forEachEntry(item(node, "topOffenderCounts"), [&](const std::string& label, plist_t value) {
        const auto count = propertyListSignedInteger(value);
        if (count) {
            summary.topOffenderCounts[label] = *count;
        }
        return count.has_value();
    });
    if (!dayIdentifier || !durations || !throttling || !critical || !updatedAt || !countsRead) {
        return std::nullopt;
    }
    // The key may be missing, which leaves the map absent. If it is there, every entry must be
    // readable, and an empty dictionary gives a map that is present and empty.
    if (const plist_t identifiers = item(node, "topOffenderBundleIdentifiers")) {
        std::map<std::string, std::string> byLabel;
        const bool read = forEachEntry(identifiers, [&](const std::string& label, plist_t value) {
            const auto identifier = stringValue(value);
            if (identifier) {
                byLabel[label] = *identifier;
            }
            return identifier.has_value();
        });
        if (!read) {
            return std::nullopt;
        }
        summary.topOffenderBundleIdentifiers = std::move(byLabel);
    }
    summary.dayIdentifier = *dayIdentifier;
    summary.levelDurations = *durations;
    summary.throttlingEpisodeCount = *throttling; // as stored: a negative count stays
    summary.criticalEpisodeCount = *critical;
    summary.updatedAt = *updatedAt;
    return summary;
}

} // namespace

std::string ThermalHistoryFile::encode(const ThermalHistoryEnvelope& envelope) {
    // About 700 bytes a sample; one allocation for a full hour.
    XMLPropertyListWriter writer(1024 + envelope.samples.size() * 800);
    writer.beginDictionary(false);
    writer.fixedKey("schemaVersion");
    writer.integer(envelope.schemaVersion);
    writer.fixedKey("samples");
    writer.beginArray(envelope.samples.empty());
    for (const auto& sample : envelope.samples) {
        writeSample(writer, sample);
    }
    if (!envelope.samples.empty()) {
        writer.endArray();
    }
    // Without a summary the key is left out, and decode then returns an envelope without one.
    if (envelope.todaySummary) {
        writer.fixedKey("todaySummary");
        writeSummary(writer, *envelope.todaySummary);
    }
    writer.endDictionary();
    return std::move(writer).finish();
}

std::optional<ThermalHistoryEnvelope> ThermalHistoryFile::decode(std::string_view bytes) {
    // Size and structure are checked before libplist builds its tree, so input beyond the limits
    // is turned away before any nodes are allocated for it.
    if (bytes.empty() || bytes.size() > maximumBytes || !propertyListWithinBounds(bytes, historyBounds)) {
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    // Only XML text goes through the line-end step. In a binary list the same byte value can be
    // part of any number or length, and changing it would corrupt the data.
    if (plist_is_binary(bytes.data(), length)) {
        plist_from_bin(bytes.data(), length, &parsed);
    } else {
        // Each carriage return yields at most one character, so the text never grows, and its
        // length fits 32 bits whenever the original length does.
        const std::string xml = normalizingLineEnds(bytes);
        plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &parsed);
    }
    // The root owns the whole tree, and the nodes fetched below are borrowed from it. The envelope
    // holds only copied values, so it can outlive the tree. A parse that produced nothing leaves
    // null, which the type check refuses.
    const OwnedPropertyListNode root(parsed);
    if (!isType(root.get(), PLIST_DICT)) {
        return std::nullopt;
    }
    ThermalHistoryEnvelope envelope;
    const auto schemaVersion = propertyListSignedInteger(item(root.get(), "schemaVersion"));
    const plist_t samples = item(root.get(), "samples");
    if (!schemaVersion || !isType(samples, PLIST_ARRAY)) {
        return std::nullopt;
    }
    // The version is handed back as read and compared with nothing here, so judging it is left to
    // the caller.
    envelope.schemaVersion = *schemaVersion;
    envelope.samples.reserve(plist_array_get_size(samples));
    // Walked with an iterator: fetching by index walks a binary list's array
    // from its start for every item.
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(samples, &iterator);
    const std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
    for (;;) {
        plist_t node = nullptr;
        plist_array_next_item(samples, iterator, &node);
        if (node == nullptr) {
            break;
        }
        auto sample = decodeSample(node);
        // One unreadable sample refuses the file. Skipping it would hand back a history with a
        // silent gap.
        if (!sample) {
            return std::nullopt;
        }
        envelope.samples.push_back(std::move(*sample));
    }
    if (const plist_t summary = item(root.get(), "todaySummary")) {
        envelope.todaySummary = decodeSummary(summary);
        if (!envelope.todaySummary) {
            return std::nullopt;
        }
    }
    return envelope;
}

Date ThermalHistoryFile::storedDate(Date date) {
    const double seconds = secondsSince1970(date);
    // NaN has no place in the range, so it is given a fixed date, the start of 1970.
    if (std::isnan(seconds)) {
        return Date{};
    }
    // Rounding down has to come before the cast in writeDate, which cuts toward zero. A date 0.75
    // s before the 2001 reference becomes -1 here, while the cast alone would give 0 and move it
    // later.
    const double sinceReference =
        clampedDouble(std::floor(seconds) - referenceDateSince1970, smallestStoredSeconds, largestStoredSeconds);
    return dateFromSecondsSince1970(sinceReference + referenceDateSince1970);
}

} // namespace torrivane
