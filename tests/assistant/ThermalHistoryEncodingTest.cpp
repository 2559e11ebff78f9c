// The history file's writer against a document libplist builds from a tree of
// the same values: the bytes must be the same, so that every file written
// before reads and rewrites exactly as it did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>

#include <plist/plist.h>

#include "assistant/ThermalHistoryFile.h"
#include "base/Numeric.h"
#include "base/RawValue.h"
#include "base/UnicodeText.h"

namespace torrivane {
namespace {

// ---- the reference: a libplist tree of the envelope, turned into XML by libplist

constexpr double referenceDateSince1970 = 978307200.0;

// plist_new_string reads up to the first NUL, so the text has to go through xmlSafeText first, as
// the writer's does. The temporary string lives until the call returns, and libplist keeps its own
// copy.
plist_t stringNode(std::string_view text) {
    return plist_new_string(xmlSafeText(text).c_str());
}

// libplist takes an unsigned value here, so a negative one goes in as its two's complement: -3 is
// handed over as 2^64 - 3. The 64 bits stay the same.
plist_t integerNode(std::int64_t value) {
    return plist_new_uint(static_cast<uint64_t>(value));
}

// libplist counts dates in signed 32-bit seconds from its own reference date. storedDate has to
// run before the cast, because it brings NaN and far dates into range; casting such a double to
// int32_t directly would be undefined. A date of 1e12 is stored as 978307200 + 2147483647, which
// leaves 2147483647 here, the largest value that fits.
plist_t dateNode(Date date) {
    const double seconds = secondsSince1970(ThermalHistoryFile::storedDate(date)) - referenceDateSince1970;
    return plist_new_date(static_cast<int32_t>(seconds), 0);
}

// libplist writes a dictionary's keys in the order they were set, and the comparison is byte for
// byte, so the order of these calls is part of what is tested. Setting an item hands its node to
// the dictionary, which is why no child is freed here.
plist_t sampleNode(const ThermalHistorySample& sample) {
    plist_t node = plist_new_dict();
    plist_dict_set_item(node, "measuredAt", dateNode(sample.measuredAt));
    plist_dict_set_item(node, "level", integerNode(toRawValue(sample.level)));
    plist_dict_set_item(node, "score", integerNode(sample.score));
    // An absent optional adds no key at all, not an empty value. The same holds for the three that
    // follow.
    if (sample.globalCPUPercent) {
        plist_dict_set_item(node, "globalCPUPercent", plist_new_real(*sample.globalCPUPercent));
    }
    if (sample.temperatureCelsius) {
        plist_dict_set_item(node, "temperatureCelsius", plist_new_real(*sample.temperatureCelsius));
    }
    if (sample.topOffenderLabel) {
        plist_dict_set_item(node, "topOffenderLabel", stringNode(*sample.topOffenderLabel));
    }
    if (sample.topOffenderBundleIdentifier) {
        plist_dict_set_item(node, "topOffenderBundleIdentifier", stringNode(*sample.topOffenderBundleIdentifier));
    }
    const auto& flags = sample.contextFlags;
    plist_t flagsNode = plist_new_dict();
    plist_dict_set_item(flagsNode, "hasExternalDisplay", plist_new_bool(flags.hasExternalDisplay));
    plist_dict_set_item(flagsNode, "isProbableClamshell", plist_new_bool(flags.isProbableClamshell));
    plist_dict_set_item(flagsNode, "isExternalPowerConnected", plist_new_bool(flags.isExternalPowerConnected));
    plist_dict_set_item(flagsNode, "isLowPowerModeEnabled", plist_new_bool(flags.isLowPowerModeEnabled));
    plist_dict_set_item(flagsNode, "isSustainedPressure", plist_new_bool(flags.isSustainedPressure));
    plist_dict_set_item(flagsNode, "isIndexingOrSetupLikely", plist_new_bool(flags.isIndexingOrSetupLikely));
    plist_dict_set_item(node, "contextFlags", flagsNode);
    return node;
}

// Builds the summary's dictionary, again in the writer's key order. The two maps keyed by label
// are treated differently when labels collide: counts are added up, while of several identifiers
// the last one stays.
plist_t summaryNode(const ThermalDailySummary& summary) {
    plist_t node = plist_new_dict();
    plist_dict_set_item(node, "dayIdentifier", stringNode(summary.dayIdentifier));
    const auto& durations = summary.levelDurations;
    plist_t durationsNode = plist_new_dict();
    plist_dict_set_item(durationsNode, "normal", plist_new_real(durations.normal));
    plist_dict_set_item(durationsNode, "fair", plist_new_real(durations.fair));
    plist_dict_set_item(durationsNode, "serious", plist_new_real(durations.serious));
    plist_dict_set_item(durationsNode, "critical", plist_new_real(durations.critical));
    plist_dict_set_item(node, "levelDurations", durationsNode);
    plist_dict_set_item(node, "throttlingEpisodeCount", integerNode(summary.throttlingEpisodeCount));
    plist_dict_set_item(node, "criticalEpisodeCount", integerNode(summary.criticalEpisodeCount));
    // Labels that differ in memory can become one key once xmlSafeText has replaced their
    // characters, so their counts are summed first. Collecting them in a second map also sorts the
    // keys by their replaced form, which can differ from the order of the raw labels.
    std::map<std::string, std::int64_t> counts;
    for (const auto& [label, count] : summary.topOffenderCounts) {
        auto& total = counts[xmlSafeText(label)];
        // Saturating, since the random counts include both ends of the 64-bit range. The order of
        // adding then matters: the maximum plus 5 minus 5 ends 5 below the maximum, while the
        // maximum minus 5 plus 5 ends at it.
        total = saturatingAdd(total, count);
    }
    plist_t countsNode = plist_new_dict();
    for (const auto& [label, count] : counts) {
        plist_dict_set_item(countsNode, label.c_str(), integerNode(count));
    }
    plist_dict_set_item(node, "topOffenderCounts", countsNode);
    // A map that is present but empty still writes its key with an empty dictionary; only an
    // absent one leaves the key out.
    if (summary.topOffenderBundleIdentifiers) {
        plist_t identifiers = plist_new_dict();
        for (const auto& [label, identifier] : *summary.topOffenderBundleIdentifiers) {
            // Setting a key again replaces its value, so with "Beta\x01" and "Beta\x02" the
            // identifier of the second stays. The keys keep the order of the raw labels here,
            // unlike the counts above.
            plist_dict_set_item(identifiers, xmlSafeText(label).c_str(), stringNode(identifier));
        }
        plist_dict_set_item(node, "topOffenderBundleIdentifiers", identifiers);
    }
    plist_dict_set_item(node, "updatedAt", dateNode(summary.updatedAt));
    return node;
}

// Builds the whole tree under one root and returns its XML text. If libplist gives no output,
// length stays 0 and the result is empty.
std::string libplistDocument(const ThermalHistoryEnvelope& envelope) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "schemaVersion", integerNode(envelope.schemaVersion));
    plist_t samples = plist_new_array();
    for (const auto& sample : envelope.samples) {
        plist_array_append_item(samples, sampleNode(sample));
    }
    plist_dict_set_item(root, "samples", samples);
    if (envelope.todaySummary) {
        plist_dict_set_item(root, "todaySummary", summaryNode(*envelope.todaySummary));
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Frees the root and with it the nodes attached to it. The XML is a separate buffer, which is
    // released by its own call once it has been copied.
    plist_free(root);
    std::string document;
    for (uint32_t index = 0; index < length; ++index) {
        // A raw carriage return would be read back as a line feed by an XML reader, so it has to
        // be a reference. libplist breaks its own lines with line feeds, so a carriage return can
        // only come from a text: "a\r\n" becomes "a&#13;" and a line feed.
        if (xml[index] == '\r') {
            document.append("&#13;"); // as the writer references them
        } else {
            document.push_back(xml[index]);
        }
    }
    plist_to_xml_free(xml);
    return document;
}

// ---- random envelopes with every kind of value the writer can meet

class RandomEnvelopes {
public:
    // The same seed gives the same envelopes on the same standard library, so a failing round can
    // be repeated. The distributions may draw differently on another one.
    explicit RandomEnvelopes(std::uint32_t seed) : random_(seed) {}

    // The values come from one generator in turn, so adding, removing or moving a draw changes the
    // envelopes that follow. About one envelope in seven has no samples, and one in five has no
    // summary.
    ThermalHistoryEnvelope next() {
        ThermalHistoryEnvelope envelope;
        envelope.schemaVersion = integer();
        const int count = pick(0, 6) == 0 ? 0 : pick(1, 12);
        for (int index = 0; index < count; ++index) {
            envelope.samples.push_back(sample());
        }
        if (pick(0, 4) != 0) {
            envelope.todaySummary = summary();
        }
        return envelope;
    }

private:
    // Both ends are included, so pick(0, 1) serves as a coin toss and an index into an array needs
    // its size minus one as the upper end.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Favours small values and the three at either end of the range, where sign handling and
    // saturation show. The offsets point inward, so they can't overflow. The default case draws
    // from 0 to the maximum, so negative values come from the first two cases.
    std::int64_t integer() {
        switch (pick(0, 3)) {
        case 0:
            return pick(-5, 5);
        case 1:
            return std::numeric_limits<std::int64_t>::min() + pick(0, 2);
        case 2:
            return std::numeric_limits<std::int64_t>::max() - pick(0, 2);
        default:
            return std::uniform_int_distribution<std::int64_t>()(random_);
        }
    }

    // Mixes values with special textual forms, such as both zeros, NaN and the infinities, with
    // ordinary numbers and with a wide spread of magnitudes.
    double real() {
        static const double special[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.1,
                                         100.0 / 3,
                                         1e16,
                                         1e17,
                                         1e18,
                                         9.2233720368547758e18,
                                         -9.2233720368547758e18,
                                         1e300,
                                         -1e-300,
                                         5e-324,
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         -std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()};
        switch (pick(0, 3)) {
        case 0:
            return special[pick(0, static_cast<int>(std::size(special)) - 1)];
        case 1:
            // Quarters are exact in binary, so these have short decimal forms such as -250 or
            // 0.25.
            return pick(-1000, 1000) / 4.0;
        case 2:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
        default:
            // Picks the exponent evenly, so tiny and huge numbers are as likely as ordinary ones.
            // The result stays finite, at most 2^1023, and above zero, at least 2^-1071, which is
            // in the subnormal range.
            return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(random_), pick(-1070, 1023));
        }
    }

    Date date() {
        switch (pick(0, 3)) {
        case 0:
            // The range reaches a little past both limits of the format, so a few of these dates
            // are clamped too.
            return dateFromSecondsSince1970(std::uniform_real_distribution<double>(-1.3e9, 3.2e9)(random_));
        case 1:
            return dateFromSecondsSince1970(pick(-1, 1) * 1e12); // clamped to what the format holds
        case 2:
            return dateFromSecondsSince1970(std::nan(""));
        default:
            // The fraction of 0.75 has to be dropped by both sides in the same way.
            return dateFromSecondsSince1970(1741342272.0 + pick(0, 100'000) + 0.75);
        }
    }

    // Joins up to eight pieces, possibly none. They cover XML's special characters, line ends,
    // control characters, noncharacters and bytes that are not valid UTF-8. Neighbours can also
    // combine, as when "\r" is followed by "\n". No piece holds a NUL, since each is appended as a
    // C string.
    std::string text() {
        static const char* const pieces[] = {"a",
                                             "Z",
                                             " ",
                                             "<",
                                             ">",
                                             "&",
                                             "&amp;",
                                             "\"",
                                             "'",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "\r\n",
                                             "]]>",
                                             "é",
                                             "日本",
                                             "😀",
                                             "\x01",
                                             "\x7f",
                                             "\x80",
                                             "\xff",
                                             "\xef\xbf\xbe",
                                             "\xef\xbf\xbf",
                                             "\xc2\x85",
                                             "\xed\xa0\x80",
                                             "/",
                                             ":"};
        std::string result;
        const int count = pick(0, 8);
        for (int index = 0; index < count; ++index) {
            result += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
        }
        return result;
    }

    // Few distinct labels, so that labels equal once made XML-safe meet.
    std::string label() {
        static const char* const labels[] = {"Alpha", "alpha",           "Beta\x01", "Beta\x02", "Beta\xef\xbf\xbd",
                                             "",      "Gamma & <Delta>", "Zeta\r"};
        // One label in three is free text; the others come from the short list, which makes
        // collisions frequent.
        return pick(0, 2) == 0 ? text() : labels[pick(0, static_cast<int>(std::size(labels)) - 1)];
    }

    ThermalHistorySample sample() {
        ThermalHistorySample sample;
        sample.measuredAt = date();
        // The four raw values 0 to 3 are drawn evenly; value_or only supplies a level where the
        // conversion gives none.
        sample.level = fromRawValue<ThermalLevel>(pick(0, 3)).value_or(ThermalLevel::normal);
        sample.score = pick(-200, 200);
        if (pick(0, 1)) {
            sample.globalCPUPercent = real();
        }
        if (pick(0, 1)) {
            sample.temperatureCelsius = real();
        }
        if (pick(0, 1)) {
            sample.topOffenderLabel = text();
        }
        if (pick(0, 1)) {
            sample.topOffenderBundleIdentifier = text();
        }
        auto& flags = sample.contextFlags;
        flags.hasExternalDisplay = pick(0, 1);
        flags.isProbableClamshell = pick(0, 1);
        flags.isExternalPowerConnected = pick(0, 1);
        flags.isLowPowerModeEnabled = pick(0, 1);
        flags.isSustainedPressure = pick(0, 1);
        flags.isIndexingOrSetupLikely = pick(0, 1);
        return sample;
    }

    ThermalDailySummary summary() {
        ThermalDailySummary summary;
        summary.dayIdentifier = pick(0, 1) ? "2025-03-07" : text();
        summary.levelDurations.normal = real();
        summary.levelDurations.fair = real();
        summary.levelDurations.serious = real();
        summary.levelDurations.critical = real();
        summary.throttlingEpisodeCount = integer();
        summary.criticalEpisodeCount = integer();
        const int labels = pick(0, 6);
        // A label can be drawn twice and then overwrites its entry, so the map may end up with
        // fewer entries than the number drawn.
        for (int index = 0; index < labels; ++index) {
            summary.topOffenderCounts[label()] = integer();
        }
        if (pick(0, 3) != 0) {
            // Makes the map present even when no identifiers follow, which gives the case of an
            // empty dictionary.
            summary.topOffenderBundleIdentifiers.emplace();
            const int identifiers = pick(0, 6);
            for (int index = 0; index < identifiers; ++index) {
                (*summary.topOffenderBundleIdentifiers)[label()] = text();
            }
        }
        summary.updatedAt = date();
        return summary;
    }

    // The single source of randomness, advanced by each draw.
    std::mt19937 random_;
};

// Compares the two documents for 3000 envelopes from a fixed seed. The assertion ends the test at
// the first difference, and its round number says how many envelopes to draw to meet it again.
TEST(ThermalHistoryEncoding, WritesTheBytesOfLibplistsDocumentForTheSameValues) {
    RandomEnvelopes envelopes(20250307);
    for (int round = 0; round < 3000; ++round) {
        const ThermalHistoryEnvelope envelope = envelopes.next();
        const std::string written = ThermalHistoryFile::encode(envelope);
        const std::string expected = libplistDocument(envelope);
        ASSERT_EQ(written, expected) << "round " << round;
    }
}

// Covers by hand what random drawing may combine rarely: first no samples and no summary, then a
// summary without data, and last the same summary with its identifiers absent.
TEST(ThermalHistoryEncoding, EmptyContainersAndAnEmptyEnvelopeMatchToo) {
    ThermalHistoryEnvelope envelope;
    EXPECT_EQ(ThermalHistoryFile::encode(envelope), libplistDocument(envelope));
    envelope.todaySummary = ThermalDailySummary::empty("2025-03-07", dateFromSecondsSince1970(1741342272));
    EXPECT_EQ(ThermalHistoryFile::encode(envelope), libplistDocument(envelope));
    envelope.todaySummary->topOffenderBundleIdentifiers.reset();
    EXPECT_EQ(ThermalHistoryFile::encode(envelope), libplistDocument(envelope));
}

} // namespace
} // namespace torrivane
