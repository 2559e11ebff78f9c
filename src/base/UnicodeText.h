#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torrivane {

// Text helpers for names that come from outside (process and application
// names, labels, log messages). "Characters" are user-perceived characters
// (extended grapheme clusters), so a cut never splits a letter from its accent
// or an emoji sequence. Invalid UTF-8 is first replaced with U+FFFD.

// The text as valid UTF-8: each invalid sequence becomes U+FFFD.
std::string validUTF8(std::string_view text);

// The number of characters of valid UTF-8 text.
std::size_t characterCount(std::string_view text);

// The first `maximumCharacters` characters of valid UTF-8 text (all of it when shorter).
std::string characterPrefix(std::string_view text, std::size_t maximumCharacters);

// Case-insensitive comparison in the user's locale (the order of a localized,
// case-insensitive compare): negative, zero or positive. Made once per thread.
int localizedCaseInsensitiveCompare(std::string_view left, std::string_view right);

// Lower-cased with the root locale's Unicode rules.
std::string lowercased(std::string_view text);

// Valid UTF-8 text without white space and line breaks at both ends: space,
// line and paragraph separators, U+0009 to U+000D and U+0085.
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// Valid UTF-8 text without control and format characters (Unicode general
// categories Cc and Cf) at both ends.
std::string_view trimmingControlAndFormatCharacters(std::string_view text);

// Without the code points at both ends for which `shouldTrim` holds; an invalid
// UTF-8 sequence is never trimmed.
std::string_view trimmingCodePoints(std::string_view text, bool (*shouldTrim)(std::int32_t codePoint));

// A name from outside made fit for one line of text: valid UTF-8, control
// and format characters at both ends removed, every control character left
// inside (NUL, tab, line break) a space.
std::string oneLineName(std::string_view text);

// The text as an XML 1.0 document can hold it: invalid UTF-8 and every code
// point outside XML's characters (controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF) become U+FFFD.
std::string xmlSafeText(std::string_view text);

} // namespace torrivane
