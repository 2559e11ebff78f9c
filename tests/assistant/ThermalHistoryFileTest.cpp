/*
 * Checks that a history survives encoding and decoding unchanged, and that decoding gives nullopt
 * for a document that is damaged, incomplete or of the wrong types. Most tests start from one
 * filled envelope. They alter its values before encoding, its property-list tree through
 * documentAfter, or the written text through replacedOnce, and then look at what decode returns.
 * Values that are merely unusual have to come through as stored, while text that XML can't hold is
 * replaced on writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include <plist/plist.h>

#include "assistant/ThermalHistoryFile.h"
#include "support/PropertyListShapes.h"

namespace torrivane {
namespace {

// 2025-03-07 10:11:12 UTC and the seconds after it.
constexpr double baseTime = 1741342272;

Date at(double secondsAfterBase) {
    return dateFromSecondsSince1970(baseTime + secondsAfterBase);
}

// The first sample has all four optional fields and the second has none, so one envelope covers
// both forms. Several tests search its document for "Builder", 4242 or the date, so changing these
// values means changing those tests as well.
ThermalHistoryEnvelope fullEnvelope() {
    ThermalHistoryEnvelope envelope;
    envelope.schemaVersion = 1;
    ThermalHistorySample first;
    first.measuredAt = at(0);
    first.level = ThermalLevel::serious;
    first.score = 71;
    first.globalCPUPercent = 63.5;
    first.temperatureCelsius = 91.25;
    first.topOffenderLabel = "Builder";
    first.topOffenderBundleIdentifier = "com.example.builder";
    // The flags alternate, and the second sample has each one reversed, so reading a flag from its
    // neighbour's key would show as a difference.
    first.contextFlags = {true, false, true, false, true, false};
    ThermalHistorySample second;
    second.measuredAt = at(5);
    second.level = ThermalLevel::critical;
    second.score = 96;
    second.contextFlags = {false, true, false, true, false, true};
    envelope.samples = {first, second};
    ThermalDailySummary summary = ThermalDailySummary::empty("2025-03-07", at(5));
    summary.levelDurations = ThermalLevelDurations(1.5, 2, 3.25, 4);
    // An unusual number that occurs once in the document, so a text replacement can aim at this
    // count.
    summary.throttlingEpisodeCount = 4242;
    summary.criticalEpisodeCount = 2;
    summary.topOffenderCounts = {{"Builder", 9}, {"Viewer", 1}};
    summary.topOffenderBundleIdentifiers = std::map<std::string, std::string>{{"Builder", "com.example.builder"}};
    envelope.todaySummary = summary;
    return envelope;
}

// Replaces the first occurrence only. A text that isn't found fails the test but is returned
// unchanged, since an ASSERT can't be used in a function that returns a value. Without this check,
// a case could go on testing an unedited document.
std::string replacedOnce(std::string text, std::string_view from, std::string_view to) {
    const auto position = text.find(from);
    EXPECT_NE(position, std::string::npos) << from;
    if (position != std::string::npos) {
        text.replace(position, from.size(), to);
    }
    return text;
}

// The full envelope's document after `change` edited its property-list tree.
std::string documentAfter(const std::function<void(plist_t root)>& change) {
    const std::string valid = ThermalHistoryFile::encode(fullEnvelope());
    plist_t root = nullptr;
    plist_from_xml(valid.data(), static_cast<uint32_t>(valid.size()), &root);
    // The tree is only lent to the callback. Nodes it adds belong to the tree afterwards and are
    // freed with the root below.
    change(root);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Copied by length before the buffer is freed.
    std::string document(xml, length);
    plist_to_xml_free(xml);
    plist_free(root);
    return document;
}

// Walks down from the root, or from one sample when an index is given: path(root,
// {"contextFlags"}, 1) is the flags dictionary of the second sample. With no keys it returns the
// starting node itself. The node still belongs to the tree, so callers must not free it.
plist_t path(plist_t root, std::initializer_list<const char*> keys, int sampleIndex = -1) {
    plist_t node = root;
    if (sampleIndex >= 0) {
        node = plist_array_get_item(plist_dict_get_item(node, "samples"), static_cast<uint32_t>(sampleIndex));
    }
    for (const char* key : keys) {
        node = plist_dict_get_item(node, key);
    }
    return node;
}

TEST(ThermalHistoryFile, RoundTripsEveryFieldAndLeavesAbsentOnesOut) {
    const ThermalHistoryEnvelope envelope = fullEnvelope();
    const std::string document = ThermalHistoryFile::encode(envelope);
    EXPECT_NE(document.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_EQ(ThermalHistoryFile::decode(document), envelope);

    // The second sample has none of the four optional fields: its dictionary holds none of their keys.
    const auto secondSample = document.substr(document.find("<integer>96</integer>"));
    // Starts at the second sample's score and ends where its flags and then the sample itself
    // close. Without this cut, the search for "topOffenderBundleIdentifier" would also find the
    // summary's "topOffenderBundleIdentifiers" further down.
    const auto secondEnd = secondSample.substr(0, secondSample.find("</dict>\n\t\t</dict>"));
    for (const char* key :
         {"globalCPUPercent", "temperatureCelsius", "topOffenderLabel", "topOffenderBundleIdentifier"}) {
        EXPECT_EQ(secondEnd.find(key), std::string::npos) << key;
    }

    ThermalHistoryEnvelope withoutSummary = envelope;
    withoutSummary.todaySummary.reset();
    // A version other than 1 shows that the number is carried through and does not decide whether
    // the file is read.
    withoutSummary.schemaVersion = 7;
    const std::string bare = ThermalHistoryFile::encode(withoutSummary);
    EXPECT_EQ(bare.find("todaySummary"), std::string::npos);
    EXPECT_EQ(ThermalHistoryFile::decode(bare), withoutSummary);
}

TEST(ThermalHistoryFile, DatesKeepWholeSecondsTowardThePast) {
    struct Case {
        double given;
        double stored;
    };
    // Rounding goes down, not toward zero, so -0.5 becomes -1. The limits come from signed 32-bit
    // seconds around the reference date 978307200, and the earliest date lies one second above the
    // lowest such number.
    const Case cases[] = {
        {baseTime + 0.999, baseTime},
        {baseTime, baseTime},
        {-0.5, -1},
        {1e12, 978307200.0 + 2147483647.0},            // beyond 2069: the latest date the format holds
        {-1e12, 978307200.0 - 2147483648.0 + 1.0},     // before 1933: the earliest
        {std::numeric_limits<double>::quiet_NaN(), 0}, // the start of 1970
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(secondsSince1970(ThermalHistoryFile::storedDate(dateFromSecondsSince1970(testCase.given))),
                  testCase.stored)
            << testCase.given;
    }
    ThermalHistoryEnvelope envelope = fullEnvelope();
    // The same rounding has to happen on the way through encode, not only in storedDate.
    envelope.samples[0].measuredAt = at(0.75);
    const auto decoded = ThermalHistoryFile::decode(ThermalHistoryFile::encode(envelope));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples[0].measuredAt, at(0));
}

// Each case makes one kind of change to a valid document and says whether it may still be read. A
// required key that is missing, or a known key of the wrong type, makes the whole history
// unreadable. An optional key may be missing, but if present it must have the right type.
TEST(ThermalHistoryFile, ReadsStrictlyButIgnoresUnknownKeys) {
    struct Case {
        const char* name;
        std::function<void(plist_t)> change;
        bool readable;
    };
    const Case cases[] = {
        {"second sample without score", [](plist_t root) { plist_dict_remove_item(path(root, {}, 1), "score"); },
         false},
        {"sample without contextFlags", [](plist_t root) { plist_dict_remove_item(path(root, {}, 0), "contextFlags"); },
         false},
        {"a flag missing",
         [](plist_t root) { plist_dict_remove_item(path(root, {"contextFlags"}, 1), "isIndexingOrSetupLikely"); },
         false},
        {"a flag of another type",
         [](plist_t root) {
             // A number is not taken as a flag, not even 1.
             plist_dict_set_item(path(root, {"contextFlags"}, 0), "hasExternalDisplay", plist_new_uint(1));
         },
         false},
        {"level 4", [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "level", plist_new_uint(4)); }, false},
        {"level -1",
         [](plist_t root) {
             // The cast hands over 2^64 - 1, the two's complement of -1.
             plist_dict_set_item(path(root, {}, 0), "level", plist_new_uint(static_cast<uint64_t>(-1)));
         },
         false},
        {"level 3", [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "level", plist_new_uint(3)); }, true},
        {"score as text", [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "score", plist_new_string("7")); },
         false},
        {"score as real", [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "score", plist_new_real(7)); },
         false},
        {"score beyond int",
         [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "score", plist_new_uint(1ULL << 40)); }, false},
        {"date as text",
         [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "measuredAt", plist_new_string("today")); }, false},
        {"optional CPU share of another type",
         [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "globalCPUPercent", plist_new_string("63")); },
         false},
        {"optional label of another type",
         [](plist_t root) { plist_dict_set_item(path(root, {}, 0), "topOffenderLabel", plist_new_uint(3)); }, false},
        {"optional label left out", [](plist_t root) { plist_dict_remove_item(path(root, {}, 0), "topOffenderLabel"); },
         true},
        {"no schemaVersion", [](plist_t root) { plist_dict_remove_item(root, "schemaVersion"); }, false},
        {"no samples", [](plist_t root) { plist_dict_remove_item(root, "samples"); }, false},
        {"samples not a list", [](plist_t root) { plist_dict_set_item(root, "samples", plist_new_dict()); }, false},
        {"a sample not a dictionary",
         [](plist_t root) { plist_array_append_item(plist_dict_get_item(root, "samples"), plist_new_bool(1)); }, false},
        {"no todaySummary", [](plist_t root) { plist_dict_remove_item(root, "todaySummary"); }, true},
        {"summary without dayIdentifier",
         [](plist_t root) { plist_dict_remove_item(path(root, {"todaySummary"}), "dayIdentifier"); }, false},
        {"summary without updatedAt",
         [](plist_t root) { plist_dict_remove_item(path(root, {"todaySummary"}), "updatedAt"); }, false},
        {"a duration missing",
         [](plist_t root) {
             plist_dict_remove_item(path(root, {"todaySummary", "levelDurations"}), "fair");
         },
         false},
        {"a duration as integer",
         [](plist_t root) {
             // An integer is not widened to a real, even though 2 is the very duration the
             // envelope holds.
             plist_dict_set_item(path(root, {"todaySummary", "levelDurations"}), "fair", plist_new_uint(2));
         },
         false},
        {"no counts", [](plist_t root) { plist_dict_remove_item(path(root, {"todaySummary"}), "topOffenderCounts"); },
         false},
        {"a count as text",
         [](plist_t root) {
             // "Viewer" already exists, so this replaces its count and leaves the number of
             // entries as it was.
             plist_dict_set_item(path(root, {"todaySummary", "topOffenderCounts"}), "Viewer", plist_new_string("1"));
         },
         false},
        {"an identifier as integer",
         [](plist_t root) {
             plist_dict_set_item(path(root, {"todaySummary", "topOffenderBundleIdentifiers"}), "Builder",
                                 plist_new_uint(1));
         },
         false},
        {"identifiers left out",
         [](plist_t root) { plist_dict_remove_item(path(root, {"todaySummary"}), "topOffenderBundleIdentifiers"); },
         true},
        {"unknown keys everywhere",
         [](plist_t root) {
             // The unknown keys go into the root, a sample, its flags and the summary. The maps of
             // counts and identifiers are left out, because there each key is a label and none is
             // unknown.
             plist_dict_set_item(root, "futureField", plist_new_string("x"));
             plist_dict_set_item(path(root, {}, 0), "futureField", plist_new_array());
             plist_dict_set_item(path(root, {"contextFlags"}, 0), "isOnFire", plist_new_bool(1));
             plist_dict_set_item(path(root, {"todaySummary"}), "futureField", plist_new_real(1));
         },
         true},
    };
    for (const auto& testCase : cases) {
        // Each case gets a newly built document, so the changes don't add up.
        const auto decoded = ThermalHistoryFile::decode(documentAfter(testCase.change));
        EXPECT_EQ(decoded.has_value(), testCase.readable) << testCase.name;
    }
}

// These values lie outside the usual ranges but have the right types. The reader must hand them on
// unchanged, so that a file is not altered merely by being read and written again.
TEST(ThermalHistoryFile, TakesValuesAsStoredWithoutClamping) {
    const std::string document = documentAfter([](plist_t root) {
        plist_dict_set_item(path(root, {}, 0), "score", plist_new_uint(140));
        plist_dict_set_item(path(root, {}, 0), "globalCPUPercent", plist_new_real(250));
        // Stored as 2^64 - 3 and expected back as -3, so the reader has to take the 64 bits as
        // signed.
        plist_dict_set_item(path(root, {"todaySummary"}), "criticalEpisodeCount",
                            plist_new_uint(static_cast<uint64_t>(-3)));
        plist_dict_set_item(path(root, {"todaySummary", "levelDurations"}), "normal", plist_new_real(-8));
        plist_dict_set_item(path(root, {}, 0), "topOffenderLabel", plist_new_string("  a/b  "));
        plist_dict_set_item(root, "schemaVersion", plist_new_uint(7));
    });
    const auto decoded = ThermalHistoryFile::decode(document);
    // Ends the test here if nothing was decoded, since the lines below look into the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->schemaVersion, 7);
    EXPECT_EQ(decoded->samples[0].score, 140);
    EXPECT_EQ(decoded->samples[0].globalCPUPercent, 250);
    EXPECT_EQ(decoded->samples[0].topOffenderLabel, "  a/b  ");
    EXPECT_EQ(decoded->todaySummary->criticalEpisodeCount, -3);
    EXPECT_EQ(decoded->todaySummary->levelDurations.normal, -8);
    // And writes them back as they are.
    EXPECT_EQ(ThermalHistoryFile::decode(ThermalHistoryFile::encode(*decoded)), decoded);
}

TEST(ThermalHistoryFile, BadBytesReadAsUnreadableWithoutCrashing) {
    const std::string valid = ThermalHistoryFile::encode(fullEnvelope());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases built with replacedOnce change one value of a readable document, so that value
    // alone must cause the refusal. 2^63 is one more than the largest signed 64-bit number. The
    // oversized case only appends spaces, which XML allows after the root element, so its length
    // is what counts.
    const Case cases[] = {
        {"empty", ""},
        {"another format", "{\"schemaVersion\": 1, \"samples\": []}"},
        {"plain text", "thermal history"},
        {"broken binary", std::string("bplist00\xD1\x01\x02\x51\x61\x51\x62\x08\x0B")},
        {"a count beyond 64 bits",
         replacedOnce(valid, "<integer>4242</integer>", "<integer>99999999999999999999</integer>")},
        {"a count of 2^63", replacedOnce(valid, "<integer>4242</integer>", "<integer>9223372036854775808</integer>")},
        {"a date after 2069", replacedOnce(valid, "2025-03-07T10:11:12Z", "2100-01-01T00:00:00Z")},
        {"a date before 1933", replacedOnce(valid, "2025-03-07T10:11:12Z", "1900-01-01T00:00:00Z")},
        {"a label that is not UTF-8", replacedOnce(valid, "<string>Builder</string>", "<string>Bu\xFFilder</string>")},
        {"a key that is not UTF-8", replacedOnce(valid, "<key>Viewer</key>", "<key>View\xC3</key>")},
        {"too large", valid + std::string(ThermalHistoryFile::maximumBytes, ' ')},
        // Shapes that would exhaust libplist's stack or the memory while it parses them.
        {"a million arrays deep", testing::xmlNestedArrays(1000000)},
        {"binary, two hundred thousand arrays deep", testing::binaryArrayChain(200000, 1)},
        {"binary, 2^40 values from forty shared arrays", testing::binaryArrayChain(40, 2)},
        {"binary, an array holding itself", testing::binaryPropertyList({testing::binaryArray({0})})},
    };
    // A crash would end the whole test program, so reaching the end matters here as much as the
    // nullopt itself.
    for (const auto& testCase : cases) {
        EXPECT_EQ(ThermalHistoryFile::decode(testCase.bytes), std::nullopt) << testCase.name;
    }
}

// Cuts the document at each length short of the full one. A cut may give nothing or the complete
// history, but not a history with parts missing.
TEST(ThermalHistoryFile, EveryTruncationIsUnreadableOrTheWholeHistory) {
    const ThermalHistoryEnvelope envelope = fullEnvelope();
    const std::string valid = ThermalHistoryFile::encode(envelope);
    // The last closing tag of a dictionary belongs to the root. Up to this length the prefix holds
    // none of that tag, so the content is certainly incomplete. Beyond it only the end of the
    // markup is missing, and either outcome is accepted.
    const std::size_t closing = valid.rfind("</dict>");
    for (std::size_t length = 0; length < valid.size(); ++length) {
        const auto decoded = ThermalHistoryFile::decode(std::string_view(valid).substr(0, length));
        if (length <= closing) {
            EXPECT_EQ(decoded, std::nullopt) << length;
        } else if (decoded) {
            EXPECT_EQ(*decoded, envelope) << length;
        }
    }
}

// Turns the XML into the binary form through libplist and expects an equal envelope, so decode has
// to recognise both forms from the bytes alone.
TEST(ThermalHistoryFile, ReadsABinaryPropertyListOfTheSameContent) {
    const ThermalHistoryEnvelope envelope = fullEnvelope();
    const std::string valid = ThermalHistoryFile::encode(envelope);
    plist_t root = nullptr;
    plist_from_xml(valid.data(), static_cast<uint32_t>(valid.size()), &root);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    const std::string bytes(binary, length);
    plist_to_bin_free(binary);
    plist_free(root);
    // Confirms that the bytes really start with the binary marker; otherwise the test would say
    // nothing about that form.
    ASSERT_EQ(bytes.rfind("bplist00", 0), 0u);
    EXPECT_EQ(ThermalHistoryFile::decode(bytes), envelope);
}

TEST(ThermalHistoryFile, WritesOnlyWhatAnXMLDocumentCanHold) {
    ThermalHistoryEnvelope envelope = fullEnvelope();
    // The explicit length of 9 keeps the NUL and what follows it; without it the string would end
    // after "nul". The literals are joined at run time because "\x07" directly followed by "esc"
    // would take the "e" as another hex digit.
    envelope.samples[0].topOffenderLabel = std::string("nul\0bell\x07", 9) + "esc\x1B" + "\xEF\xBF\xBE";
    envelope.todaySummary->topOffenderCounts = {{"dup\x01", 2}, {"dup\x02", 3}, {"plain", 1}};
    envelope.todaySummary->topOffenderBundleIdentifiers = std::map<std::string, std::string>{{"dup\x01", "x"}};
    envelope.todaySummary->dayIdentifier = "day\x0C";
    const std::string document = ThermalHistoryFile::encode(envelope);
    // The characters are read as unsigned, since bytes of 0x80 and above could otherwise be
    // negative and fail the comparison. A raw carriage return fails here too, as it has to be
    // written as a reference.
    for (const unsigned char character : document) {
        EXPECT_TRUE(character >= 0x20 || character == '\t' || character == '\n') << int(character);
    }
    const auto decoded = ThermalHistoryFile::decode(document);
    ASSERT_TRUE(decoded);
    // U+FFFD in UTF-8. Each character that XML can't hold becomes one of these, so the three bytes
    // of U+FFFE give a single replacement, not three.
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(decoded->samples[0].topOffenderLabel,
              "nul" + replacement + "bell" + replacement + "esc" + replacement + replacement);
    EXPECT_EQ(decoded->todaySummary->dayIdentifier, "day" + replacement);
    // Two labels that became one key keep their counts together.
    const std::map<std::string, std::int64_t> counts{{"dup" + replacement, 5}, {"plain", 1}};
    EXPECT_EQ(decoded->todaySummary->topOffenderCounts, counts);
    EXPECT_EQ(decoded->todaySummary->topOffenderBundleIdentifiers->at("dup" + replacement), "x");
}

TEST(ThermalHistoryFile, TextThatXMLCanHoldComesBackExactly) {
    // Each text is valid in XML but easily altered on the way: by line-end handling, by missing or
    // double escaping, by trimming, or by composing the "e" with its accent. "&amp;" has to come
    // back as these five characters, not as a single "&".
    const std::string labels[] = {
        "carriage\rreturn",
        "crlf\r\nline",
        "tab\tand\nfeed",
        "a&b<c>d\"e'f",
        "x]]>y",
        "<![CDATA[z]]>",
        "e\xCC\x81",
        "\xF0\x9F\x94\xA5 fire",
        "\xC2\x85next\xE2\x80\xA8line",
        "&amp;",
        " spaced ",
        "",
    };
    ThermalHistoryEnvelope envelope = fullEnvelope();
    envelope.samples.clear();
    envelope.todaySummary->topOffenderCounts.clear();
    for (const auto& label : labels) {
        ThermalHistorySample sample = fullEnvelope().samples[0];
        sample.topOffenderLabel = label;
        envelope.samples.push_back(sample);
        // Uses each label as a dictionary key as well, because keys and string values both need
        // the escaping. The labels are all different, so no counts are merged.
        envelope.todaySummary->topOffenderCounts[label] = 1;
    }
    EXPECT_EQ(ThermalHistoryFile::decode(ThermalHistoryFile::encode(envelope)), envelope);
}

// XML readers turn raw line ends into line feeds before they expand references. So "\r\n" becomes
// one line feed, the lone "\r" becomes another, and "&#13;" stays a carriage return. This is why
// the writer has to use the reference to keep one.
TEST(ThermalHistoryFile, RawCarriageReturnsReadAsLineFeedsAsInEveryXMLReader) {
    const std::string valid = ThermalHistoryFile::encode(fullEnvelope());
    const std::string written = replacedOnce(valid, "<string>Builder</string>", "<string>Bu\r\nil\rd&#13;er</string>");
    const auto decoded = ThermalHistoryFile::decode(written);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->samples[0].topOffenderLabel, "Bu\nil\nd\rer");
}

} // namespace
} // namespace torrivane
