/*
 * Checks the limits applied to a property list before it is parsed: how deep its containers nest
 * and how many values it holds. XML text is judged by its tags alone, binary lists by following
 * their object references from the top object. Hand-built lists probe the edges and malformed
 * input, and lists written by libplist show that ordinary output passes. A last group covers NUL
 * characters, which are refused in both formats whatever the size of the list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "platform/PropertyListBounds.h"
#include "support/PropertyListShapes.h"

namespace torrivane {
namespace {

using testing::bigEndianBytes;
using testing::binaryArray;
using testing::binaryArrayChain;
using testing::binaryPropertyList;
using testing::repeatedText;
using testing::xmlNestedArrays;

// Depth first, then values. Both are small, so that short inputs can sit just inside or just
// outside a limit.
constexpr PropertyListBounds bounds{8, 100};

TEST(PropertyListBounds, XMLIsBoundedByItsTags) {
    struct Case {
        const char* name;
        std::string xml;
        bool within;
    };
    // With the array around them, 100 empty elements make at least 101 values, while 40 pairs add
    // only 80. In the case with 50 stray closing tags, a depth that could fall to -50 would hide
    // the 50 arrays that follow.
    const Case cases[] = {
        {"as deep as allowed", xmlNestedArrays(7), true}, // plist and seven arrays
        {"one level deeper", xmlNestedArrays(8), false},
        {"far too deep", xmlNestedArrays(200000), false},
        {"empty elements do not nest", "<plist><array>" + repeatedText("<true/><array/>", 40) + "</array></plist>",
         true},
        {"too many values", "<plist><array>" + repeatedText("<true/>", 100) + "</array></plist>", false},
        {"closing tags never go below zero", repeatedText("</array>", 50) + xmlNestedArrays(50), false},
        {"declarations and comments are no elements",
         "<?xml version=\"1.0\"?><!DOCTYPE plist><!-- x --><plist><dict/></plist>", true},
        {"tags inside comments count all the same", "<plist><!-- " + repeatedText("<dict>", 10) + " --></plist>",
         false},
        {"an unterminated tag runs into the next", "<plist" + repeatedText("<a", 8) + "<b/>",
         false}, // each "<a" opens one more
        {"nothing", "", true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(propertyListWithinBounds(testCase.xml, bounds), testCase.within) << testCase.name;
    }
    // Linear whatever the bytes: sixteen megabytes of unfinished tags.
    EXPECT_TRUE(propertyListWithinBounds(repeatedText("<a", 8 * 1024 * 1024), {1 << 30, 1 << 30}));
}

TEST(PropertyListBounds, BinaryCountsSharedObjectsOncePerReference) {
    struct Case {
        const char* name;
        std::string bytes;
        bool within;
    };
    // The upper half of the first byte, 5, marks an ASCII string and the lower half is its length.
    const std::string text = "\x51x"; // a one-character ASCII string
    // An object counts each time it is referred to, since a reader expands it that often. Seven
    // arrays that each hold the next twice make 1 + 2 + 4 + ... + 64 = 127 values, over 100; six
    // make 63. For sixty, the check cannot afford a visit per value. An array that reaches itself
    // has no finite count and is refused. The last case has a single leaf as its top, but its 101
    // stored objects already exceed the limit.
    const Case cases[] = {
        {"a flat array", binaryPropertyList({binaryArray({1, 1, 1}), text}), true},
        {"eight arrays deep", binaryArrayChain(8, 1), true},
        {"nine arrays deep", binaryArrayChain(9, 1), false},
        {"deep beyond any stack", binaryArrayChain(200000, 1), false},
        {"seven arrays each holding the next twice: 127 values", binaryArrayChain(7, 2), false},
        {"six of them: 63 values", binaryArrayChain(6, 2), true},
        {"sixty of them: 2^60 values", binaryArrayChain(60, 2), false},
        {"a long count", binaryPropertyList({binaryArray(std::vector<std::uint64_t>(20, 1)), text}), true},
        {"a dictionary counts keys and values",
         binaryPropertyList(
             {"\xD2" + bigEndianBytes(1, 4) + bigEndianBytes(1, 4) + bigEndianBytes(1, 4) + bigEndianBytes(1, 4),
              text}),
         true},
        {"an array holding itself", binaryPropertyList({binaryArray({0})}), false},
        {"a cycle through another array", binaryPropertyList({binaryArray({1}), binaryArray({0})}), false},
        {"a reference past the objects", binaryPropertyList({binaryArray({5})}), false},
        {"a count past the end", binaryPropertyList({std::string(1, '\xA9') + bigEndianBytes(1, 4)}), false},
        {"a top object past the objects", binaryPropertyList({text}, 4, 3), false},
        {"a leaf as the top", binaryPropertyList({text}), true},
        {"too short for a trailer", std::string("bplist00\xA0", 9), false},
        {"more objects than values allowed", binaryPropertyList(std::vector<std::string>(101, text)), false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(propertyListWithinBounds(testCase.bytes, bounds), testCase.within) << testCase.name;
    }
}

TEST(PropertyListBounds, AcceptsWhatLibplistWritesInBothFormats) {
    // The containers take ownership of what is put into them, so freeing the root at the end
    // releases the whole tree.
    plist_t root = plist_new_dict();
    plist_t items = plist_new_array();
    for (int index = 0; index < 20; ++index) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, "name", plist_new_string("same text"));
        plist_dict_set_item(item, "flags", plist_new_dict());
        plist_array_append_item(items, item);
    }
    plist_dict_set_item(root, "items", items);
    char* xml = nullptr;
    char* binary = nullptr;
    uint32_t xmlLength = 0;
    uint32_t binaryLength = 0;
    plist_to_xml(root, &xml, &xmlLength);
    plist_to_bin(root, &binary, &binaryLength);
    // Copied with explicit lengths, because the binary form contains zero bytes, before libplist's
    // own functions free the buffers.
    const std::string xmlBytes(xml, xmlLength);
    const std::string binaryBytes(binary, binaryLength);
    plist_to_xml_free(xml);
    plist_to_bin_free(binary);
    plist_free(root);

    // The root, its key, the array and 20 * (a dictionary, 2 keys, 2 values):
    // 103 values four containers deep, however many of them libplist shares.
    EXPECT_TRUE(propertyListWithinBounds(binaryBytes, {4, 103}));
    // One value or one level less must fail, which shows that 103 and 4 are exact counts and not
    // loose estimates.
    EXPECT_FALSE(propertyListWithinBounds(binaryBytes, {4, 102}));
    EXPECT_FALSE(propertyListWithinBounds(binaryBytes, {3, 1000}));
    // The limits are wider for XML, where the plist element adds a level of its own.
    EXPECT_TRUE(propertyListWithinBounds(xmlBytes, {8, 1000}));
}

// libplist 2.2 stops the program when it reads a text holding a NUL
// character: such a list is refused before it is parsed, in either format.
TEST(PropertyListBounds, TextsWithANulCharacterAreRefused) {
    const auto xml = [](std::string_view text) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>" + std::string(text) +
               "</string></dict></plist>";
    };
    // References to other characters stay allowed: "&#0010;" is a line break with leading zeros,
    // not a NUL.
    EXPECT_TRUE(propertyListWithinBounds(xml("a&#10;b &#x41; &#0010; &amp;"), bounds));
    // The explicit length keeps the text after the NUL, which a plain literal would lose. The
    // references cover decimal, hexadecimal, a capital X, extra zeros and a missing semicolon.
    for (const std::string& text : {std::string("a\0b", 3), std::string("&#0;"), std::string("&#x0000;"),
                                    std::string("&#00"), std::string("&#X0;")}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(propertyListWithinBounds(xml(text), bounds));
    }

    // Works for texts of up to 14 characters: 15 in the lower half announces a separate length
    // instead.
    const auto ascii = [](std::string_view text) { return static_cast<char>(0x50 | text.size()) + std::string(text); };
    const std::string utf16WithNul("\x62\x00\x41\x00\x00", 5); // "A", then U+0000
    // A dictionary of one pair: object 1 is its key and object 2 its value, each given as a
    // four-byte reference.
    const std::string dictionary = "\xD1" + bigEndianBytes(1, 4) + bigEndianBytes(2, 4);
    EXPECT_TRUE(propertyListWithinBounds(binaryPropertyList({dictionary, ascii("key"), ascii("value")}), bounds));
    // The value is "A" in UTF-16, whose upper byte is zero. It passes, so whole characters have to
    // be compared, not bytes.
    EXPECT_TRUE(propertyListWithinBounds(binaryPropertyList({dictionary, ascii("key"), std::string("\x61\x00\x41", 3)}),
                                         bounds));
    EXPECT_FALSE(
        propertyListWithinBounds(binaryPropertyList({dictionary, ascii("key"), ascii(std::string("v\0", 2))}), bounds));
    // Keys are checked like values.
    EXPECT_FALSE(
        propertyListWithinBounds(binaryPropertyList({dictionary, ascii(std::string("k\0", 2)), ascii("v")}), bounds));
    EXPECT_FALSE(propertyListWithinBounds(binaryPropertyList({dictionary, ascii("key"), utf16WithNul}), bounds));
    // A text that is itself the top object, inside no container, is checked as well.
    EXPECT_FALSE(propertyListWithinBounds(binaryPropertyList({ascii(std::string("\0", 1))}), bounds));
    // A text longer than the bytes that hold it.
    EXPECT_FALSE(propertyListWithinBounds(binaryPropertyList({dictionary, ascii("key"),
                                                              "\x5F\x10\x40"
                                                              "abc"}),
                                          bounds));
}

} // namespace
} // namespace torrivane
