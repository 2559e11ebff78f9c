/*
 * Checks the text helpers on strings whose non-ASCII parts are written as UTF-8 bytes. Counting
 * and cutting go by the characters a reader sees, invalid bytes are replaced, and comparing and
 * lowercasing also work beyond ASCII.
 */
#include <gtest/gtest.h>

#include "sensing/UnicodeText.h"

namespace torrivane {
namespace {

TEST(UnicodeText, CountsAndCutsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        // Measured in characters, not bytes: the accented word in the second case has five bytes
        // but is kept whole by a cut of 4.
        std::size_t cut;
        std::string prefix;
    };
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
    // The literal is split because b is a hex digit and would otherwise join the \xFF escape.
    EXPECT_EQ(validUTF8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A lead byte without its continuation gives one replacement character.
    EXPECT_EQ(validUTF8("\xC3"), "\xEF\xBF\xBD");
}

TEST(UnicodeText, LocalizedCompareIgnoresCaseOnly) {
    EXPECT_EQ(localizedCaseInsensitiveCompare("Xcode", "xcode"), 0);
    EXPECT_LT(localizedCaseInsensitiveCompare("alpha", "Beta"), 0);
    EXPECT_GT(localizedCaseInsensitiveCompare("beta", "Alpha"), 0);
    EXPECT_NE(localizedCaseInsensitiveCompare("cafe", "caf\xC3\xA9"), 0);
    EXPECT_EQ(lowercased("CHARGER \xC3\x89"), "charger \xC3\xA9");
    EXPECT_EQ(lowercased("MDWorker_Shared-2 [Z@]"), "mdworker_shared-2 [z@]");
    EXPECT_EQ(lowercased(""), "");
}

} // namespace
} // namespace torrivane
