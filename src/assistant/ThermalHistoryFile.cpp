#include "assistant/ThermalHistoryFile.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include <plist/plist.h>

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
constexpr double smallestStoredSeconds = static_cast<double>(std::numeric_limits<int32_t>::min()) + 1.0;
constexpr double largestStoredSeconds = static_cast<double>(std::numeric_limits<int32_t>::max());

// The history nests four containers deep and holds some tens of thousands of
// values at the fastest cadence; unknown keys may add a little of either.
constexpr PropertyListBounds historyBounds = standardPropertyListBounds;

struct MallocFree {
    void operator()(char* text) const { std::free(text); }
};
using OwnedText = std::unique_ptr<char, MallocFree>;

// ---- writing

plist_t stringNode(std::string_view text) {
    return plist_new_string(xmlSafeText(text).c_str());
}

plist_t integerNode(std::int64_t value) {
    // libplist 2.2 writes an 8-byte integer as signed, which is what a
    // negative count needs.
    return plist_new_uint(static_cast<uint64_t>(value));
}

plist_t dateNode(Date date) {
    const double seconds = secondsSince1970(ThermalHistoryFile::storedDate(date)) - referenceDateSince1970;
    return plist_new_date(static_cast<int32_t>(seconds), 0);
}

// Fixed key names are plain ASCII; labels used as keys go through `xmlSafeText` first.
void setItem(plist_t dictionary, const char* key, plist_t value) {
    plist_dict_set_item(dictionary, key, value);
}

// Dictionaries whose keys are all required and of one type: the key names are
// written and read from the same table.
template <typename Record, typename Field>
using Fields = std::initializer_list<std::pair<const char*, Field Record::*>>;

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

template <typename Record, typename Field, typename Make>
plist_t fieldsNode(const Record& record, const Fields<Record, Field>& fields, Make make) {
    plist_t node = plist_new_dict();
    for (const auto& [key, member] : fields) {
        plist_dict_set_item(node, key, make(record.*member));
    }
    return node;
}

plist_t boolNode(bool value) {
    return plist_new_bool(value);
}

plist_t sampleNode(const ThermalHistorySample& sample) {
    plist_t node = plist_new_dict();
    setItem(node, "measuredAt", dateNode(sample.measuredAt));
    setItem(node, "level", integerNode(toRawValue(sample.level)));
    setItem(node, "score", integerNode(sample.score));
    if (sample.globalCPUPercent) {
        setItem(node, "globalCPUPercent", plist_new_real(*sample.globalCPUPercent));
    }
    if (sample.temperatureCelsius) {
        setItem(node, "temperatureCelsius", plist_new_real(*sample.temperatureCelsius));
    }
    if (sample.topOffenderLabel) {
        setItem(node, "topOffenderLabel", stringNode(*sample.topOffenderLabel));
    }
    if (sample.topOffenderBundleIdentifier) {
        setItem(node, "topOffenderBundleIdentifier", stringNode(*sample.topOffenderBundleIdentifier));
    }
    setItem(node, "contextFlags", fieldsNode(sample.contextFlags, contextFlagFields, boolNode));
    return node;
}

plist_t summaryNode(const ThermalDailySummary& summary) {
    plist_t node = plist_new_dict();
    setItem(node, "dayIdentifier", stringNode(summary.dayIdentifier));
    setItem(node, "levelDurations", fieldsNode(summary.levelDurations, durationFields, plist_new_real));
    setItem(node, "throttlingEpisodeCount", integerNode(summary.throttlingEpisodeCount));
    setItem(node, "criticalEpisodeCount", integerNode(summary.criticalEpisodeCount));
    // Labels read from a foreign file may become equal once made XML-safe;
    // their counts are added so that no key silently replaces another.
    std::map<std::string, std::int64_t> counts;
    for (const auto& [label, count] : summary.topOffenderCounts) {
        auto& total = counts[xmlSafeText(label)];
        total = saturatingAdd(total, count);
    }
    plist_t countsNode = plist_new_dict();
    for (const auto& [label, count] : counts) {
        setItem(countsNode, label.c_str(), integerNode(count));
    }
    setItem(node, "topOffenderCounts", countsNode);
    if (summary.topOffenderBundleIdentifiers) {
        plist_t identifiers = plist_new_dict();
        for (const auto& [label, identifier] : *summary.topOffenderBundleIdentifiers) {
            setItem(identifiers, xmlSafeText(label).c_str(), stringNode(identifier));
        }
        setItem(node, "topOffenderBundleIdentifiers", identifiers);
    }
    setItem(node, "updatedAt", dateNode(summary.updatedAt));
    return node;
}

// XML readers turn a carriage return in text into a line feed unless it is
// written as a reference. libplist's own layout uses only line feeds and tabs,
// so every carriage return in its output is inside a string or key.
std::string referencingCarriageReturns(std::string_view xml) {
    if (xml.find('\r') == std::string_view::npos) {
        return std::string(xml);
    }
    std::string result;
    result.reserve(xml.size());
    for (const char character : xml) {
        if (character == '\r') {
            result.append("&#13;");
        } else {
            result.push_back(character);
        }
    }
    return result;
}

// ---- reading

// XML's end-of-line handling, which libplist 2.2 leaves out: a raw carriage
// return, alone or before a line feed, reads as a line feed, as every other
// XML reader gives it. A written reference ("&#13;") stays a carriage return.
std::string normalizingLineEnds(std::string_view xml) {
    if (xml.find('\r') == std::string_view::npos) {
        return std::string(xml);
    }
    std::string result;
    result.reserve(xml.size());
    for (std::size_t index = 0; index < xml.size(); ++index) {
        if (xml[index] != '\r') {
            result.push_back(xml[index]);
        } else if (index + 1 >= xml.size() || xml[index + 1] != '\n') {
            result.push_back('\n');
        }
    }
    return result;
}

plist_t item(plist_t dictionary, const char* key) {
    return plist_dict_get_item(dictionary, key);
}

bool isType(plist_t node, plist_type type) {
    return node != nullptr && plist_get_node_type(node) == type;
}

std::optional<int> intValue(plist_t node) {
    const auto value = propertyListSignedInteger(node);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> realValue(plist_t node) {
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
    return dateFromSecondsSince1970(referenceDateSince1970 + static_cast<double>(seconds) +
                                    static_cast<double>(microseconds) / 1e6);
}

// Calls `visit(key, value)` for every entry; false as soon as a key is not
// UTF-8 or `visit` refuses a value.
template <typename Visit> bool forEachEntry(plist_t dictionary, Visit&& visit) {
    if (!isType(dictionary, PLIST_DICT)) {
        return false;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    const std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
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
    target = read(node);
    return target.has_value();
}

std::optional<ThermalHistorySample> decodeSample(plist_t node) {
    if (!isType(node, PLIST_DICT)) {
        return std::nullopt;
    }
    const auto measuredAt = dateValue(item(node, "measuredAt"));
    const auto levelRaw = intValue(item(node, "level"));
    const auto level = levelRaw ? fromRawValue<ThermalLevel>(*levelRaw) : std::nullopt;
    const auto score = intValue(item(node, "score"));
    const auto flags = decodeFields(item(node, "contextFlags"), contextFlagFields, boolValue);
    if (!measuredAt || !level || !score || !flags) {
        return std::nullopt;
    }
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
    const OwnedPropertyListNode root(plist_new_dict());
    setItem(root.get(), "schemaVersion", integerNode(envelope.schemaVersion));
    plist_t samples = plist_new_array();
    for (const auto& sample : envelope.samples) {
        plist_array_append_item(samples, sampleNode(sample));
    }
    setItem(root.get(), "samples", samples);
    if (envelope.todaySummary) {
        setItem(root.get(), "todaySummary", summaryNode(*envelope.todaySummary));
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr) {
        return {};
    }
    std::string document = referencingCarriageReturns(std::string_view(xml, length));
    plist_to_xml_free(xml);
    return document;
}

std::optional<ThermalHistoryEnvelope> ThermalHistoryFile::decode(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > maximumBytes || !propertyListWithinBounds(bytes, historyBounds)) {
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        plist_from_bin(bytes.data(), length, &parsed);
    } else {
        const std::string xml = normalizingLineEnds(bytes);
        plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &parsed);
    }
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
    envelope.schemaVersion = *schemaVersion;
    const uint32_t count = plist_array_get_size(samples);
    envelope.samples.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        auto sample = decodeSample(plist_array_get_item(samples, index));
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
    if (std::isnan(seconds)) {
        return Date{};
    }
    const double sinceReference =
        clampedDouble(std::floor(seconds) - referenceDateSince1970, smallestStoredSeconds, largestStoredSeconds);
    return dateFromSecondsSince1970(sinceReference + referenceDateSince1970);
}

} // namespace torrivane
