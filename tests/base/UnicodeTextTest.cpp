/*
 * Checks the text helpers that count, cut, repair, compare, trim and clean UTF-8 strings. Expected
 * values are written as bytes, because many differences are invisible when printed. The helpers
 * treat malformed input differently: the repairing ones substitute U+FFFD, whereas trimming leaves
 * the bad byte in place. The final test ties the sort key to the direct comparison, so that
 * sorting by either gives the same order.
 */
#include <gtest/gtest.h>

#include "base/UnicodeText.h"

namespace torrivane {
namespace {

TEST(UnicodeText, CountsAndCutsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::size_t cut;
        std::string prefix;
    };
    // Counts are of user-perceived characters, not bytes or code points: the thumb with its skin
    // tone is two code points in eight bytes, yet counts as one and is never split. A cut beyond
    // the end returns the whole text.
    const Case cases[] = {
        {"abc", 3, 2, "ab"},
        {"caf\xC3\xA9", 4, 4, "caf\xC3\xA9"},
        {"e\xCC\x81x", 2, 1, "e\xCC\x81"}, // e + combining accent is one character
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2, 1, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, // emoji + skin tone
        {"", 0, 5, ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(characterCount(testCase.text), testCase.count) << testCase.text;
        EXPECT_EQ(characterPrefix(testCase.text, testCase.cut), testCase.prefix) << testCase.text;
    }
}

TEST(UnicodeText, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(validUTF8("ok"), "ok");
    // The literal is split because b is a hex digit and would otherwise extend the \xFF escape.
    EXPECT_EQ(validUTF8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A lead byte whose continuation is missing at the end of the text becomes one replacement
    // character.
    EXPECT_EQ(validUTF8("\xC3"), "\xEF\xBF\xBD");
}

TEST(UnicodeText, LocalizedCompareIgnoresCaseOnly) {
    EXPECT_EQ(localizedCaseInsensitiveCompare("Xcode", "xcode"), 0);
    EXPECT_LT(localizedCaseInsensitiveCompare("alpha", "Beta"), 0);
    EXPECT_GT(localizedCaseInsensitiveCompare("beta", "Alpha"), 0);
    // Case is ignored but accents are not, so these two names must not be merged as equal.
    EXPECT_NE(localizedCaseInsensitiveCompare("cafe", "caf\xC3\xA9"), 0);
    EXPECT_EQ(lowercased("CHARGER \xC3\x89"), "charger \xC3\xA9");
    EXPECT_EQ(lowercased("MDWorker_Shared-2 [Z@]"), "mdworker_shared-2 [z@]");
    EXPECT_EQ(lowercased(""), "");
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"  a b \t\n", "a b"},
        {"\r\n\v\fx\xC2\x85", "x"},                             // C0 breaks and NEXT LINE
        {"\xC2\xA0\xE2\x80\x83x\xE2\x80\xA8\xE3\x80\x80", "x"}, // no-break, em, line separator, ideographic
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                     // a zero-width space is no white space
        {" \t Yes \r\n", "Yes"},
        {"\xC2\xA0no\xE2\x80\xA8", "no"},
        {"\xFF ", "\xFF"}, // invalid UTF-8 is never taken for white space
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(trimmingWhitespaceAndNewlines(testCase.text), testCase.trimmed) << testCase.text;
    }
}

TEST(UnicodeText, XMLSafeTextReplacesWhatXMLCannotHold) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(xmlSafeText("tab\tline\ncr\r&<>"), "tab\tline\ncr\r&<>");
    // The explicit length of 6 carries the text past its embedded NUL; without it the string would
    // end after "a". DEL (0x7F) is permitted in XML 1.0 and stays.
    EXPECT_EQ(xmlSafeText(std::string("a\0b\x01\x1F\x7F", 6)),
              "a" + replacement + "b" + replacement + replacement + "\x7F");
    // U+FFFE and U+FFFF are replaced, while the third character already is U+FFFD and passes
    // through, hence three in a row.
    EXPECT_EQ(xmlSafeText("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"), replacement + replacement + replacement);
    EXPECT_EQ(xmlSafeText("bad\xFF"), "bad" + replacement);
    EXPECT_EQ(xmlSafeText("\xF0\x9F\x94\xA5\xED\x9F\xBF"), "\xF0\x9F\x94\xA5\xED\x9F\xBF"); // U+1F525, U+D7FF
}

TEST(UnicodeText, OneLineNameKeepsAllButControls) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside "CPU\0die"; a plain literal would end there. Controls at
    // the ends vanish, while one between other characters turns into a space so that the words
    // stay apart.
    const std::pair<std::string, std::string> cases[] = {
        {"CPU\0die"s, "CPU die"},
        {"\t\nSSD nvme\r\n", "SSD nvme"},
        {"a\tb\x7f"
         "c\xC2\x85"
         "d",
         "a b c d"},                            // tab, DEL and NEL inside
        {"\xE2\x80\x8BGPU\xE2\x80\x8B", "GPU"}, // zero-width spaces at the ends
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"Caf\xC3\xA9  ", "Caf\xC3\xA9  "}, // letters and plain spaces stay
        {"\x01\x02", ""},
    };
    for (const auto& [text, cleaned] : cases) {
        EXPECT_EQ(oneLineName(text), cleaned) << text;
    }
}

} // namespace
} // namespace torrivane

namespace torrivane {
namespace {

TEST(LocalizedSortKey, OrdersAsTheCaseInsensitiveComparison) {
    // Mixes case variants, accents, digits, a space, an empty name and an invalid byte, the inputs
    // on which two orderings are most likely to disagree.
    const std::vector<std::string> names = {"alpha",  "Alpha",  "ALPHA",  "Beta", "beta",  "Gamma",
                                            "éclair", "eclair", "Eclair", "Zulu", "zebra", "",
                                            "10",     "9",      "a b",    "ab",   "Å",     "\xFF"};
    for (const auto& left : names) {
        for (const auto& right : names) {
            const int compared = localizedCaseInsensitiveCompare(left, right);
            const auto leftKey = localizedCaseInsensitiveSortKey(left);
            const auto rightKey = localizedCaseInsensitiveSortKey(right);
            // Reduces the key order to -1, 0 or 1. The test therefore also requires the comparison
            // to return exactly these values, not just the right sign. Pairing each name with
            // itself covers equality.
            const int byKey = leftKey < rightKey ? -1 : (rightKey < leftKey ? 1 : 0);
            EXPECT_EQ(byKey, compared) << '"' << left << "\" vs \"" << right << '"';
        }
    }
}

} // namespace
} // namespace torrivane
