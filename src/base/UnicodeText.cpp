/*
 * Cleans, measures, compares and trims UTF-8 text with ICU. The two cleaning functions differ only
 * in the predicate they hand to one replacing loop, the two named trims likewise share one loop
 * pair that works inwards from both ends, and counting and cutting share one walk over character
 * boundaries. oneLineName chains these steps and repairs the text first, because trimming stops at
 * an invalid sequence. Trimmed results are views into the caller's text and must not outlive it.
 * The break iterator and the collator are built once per thread and then reused.
 */
#include "base/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace torrivane {

namespace {

// Byte offsets of the first `limit` character boundaries after 0 (grapheme clusters).
std::size_t prefixByteLength(std::string_view text, std::size_t maximumCharacters, std::size_t* counted) {
    UErrorCode status = U_ZERO_ERROR;
    // Built on the thread's first call only, so `status` reports on the creation just that once.
    // The root locale keeps the count independent of the user's language.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::size_t characters = 0;
    if (!iterator) {
        // Without ICU's data every code point counts as a character.
        std::size_t offset = 0;
        // U8_NEXT moves on by at least one byte even over malformed input, so the loop ends. An
        // "e" followed by a combining accent counts as two here, but as one with the iterator.
        while (offset < text.size() && characters < maximumCharacters) {
            UChar32 codePoint = 0;
            int32_t position = static_cast<int32_t>(offset);
            U8_NEXT(text.data(), position, static_cast<int32_t>(text.size()), codePoint);
            offset = static_cast<std::size_t>(position);
            ++characters;
        }
        if (counted) {
            *counted = characters;
        }
        return offset;
    }
    UText utext = UTEXT_INITIALIZER;
    // The UText reads the UTF-8 in place, so the boundaries come back as byte offsets that can cut
    // `text` directly. For "é" (two bytes) and "a" they are 2 and 3, and a limit of 1 returns 2.
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(&utext, status);
    std::size_t end = 0;
    if (U_SUCCESS(status)) {
        iterator->first();
        // A limit of 0 skips the loop and gives 0. Text shorter than the limit ends with DONE,
        // which leaves `end` at the last boundary, the text's full length.
        while (characters < maximumCharacters) {
            const int32_t boundary = iterator->next();
            if (boundary == icu::BreakIterator::DONE) {
                break;
            }
            end = static_cast<std::size_t>(boundary);
            ++characters;
        }
    }
    iterator->setText(icu::UnicodeString()); // drop the reference to `text`
    utext_close(&utext);
    if (counted) {
        *counted = characters;
    }
    return end;
}

bool isWhitespaceOrNewline(std::int32_t codePoint) {
    // Unicode files these as control characters, not separators, so the category test below would
    // miss them.
    if ((codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85) {
        return true;
    }
    const auto type = static_cast<UCharCategory>(u_charType(codePoint));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isXMLCharacter(UChar32 codePoint) {
    return codePoint == 0x09 || codePoint == 0x0A || codePoint == 0x0D || (codePoint >= 0x20 && codePoint <= 0xD7FF) ||
           (codePoint >= 0xE000 && codePoint <= 0xFFFD) || (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

// The text with each invalid sequence, and each code point `keep` refuses, as U+FFFD.
template <typename Keep> std::string replacingCodePoints(std::string_view text, Keep keep) {
    std::string result;
    result.reserve(text.size());
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (offset < length) {
        const int32_t start = offset;
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), offset, length, codePoint);
        // U8_NEXT reports a malformed sequence as a negative value, and testing that first keeps
        // it away from `keep`. Accepted code points are copied as their original bytes. The result
        // can outgrow the reserved size: "a", a stray 0xFF and "b" are three bytes in and five
        // out.
        if (codePoint < 0 || !keep(codePoint)) {
            result.append("\xEF\xBF\xBD");
        } else {
            result.append(text.data() + start, static_cast<std::size_t>(offset - start));
        }
    }
    return result;
}

} // namespace

std::string validUTF8(std::string_view text) {
    return replacingCodePoints(text, [](UChar32) { return true; });
}

std::size_t characterCount(std::string_view text) {
    std::size_t counted = 0;
    // The cast gives the largest size_t, a limit no text reaches, so the walk stops only at the
    // end of the text.
    prefixByteLength(text, static_cast<std::size_t>(-1), &counted);
    return counted;
}

std::string characterPrefix(std::string_view text, std::size_t maximumCharacters) {
    return std::string(text.substr(0, prefixByteLength(text, maximumCharacters, nullptr)));
}

int localizedCaseInsensitiveCompare(std::string_view left, std::string_view right) {
    // Collator::compare is const but an instance is kept per thread, so no
    // caller has to know whether ICU's implementation is safe to share.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C/POSIX locale maps to ICU's "en_US_POSIX", whose tailoring puts
        // every capital before every small letter; such a user gets the root order.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX" || std::string_view(locale.getLanguage()).empty()) {
            locale = icu::Locale::getRoot();
        }
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (made && U_SUCCESS(status)) {
            // At this strength "Zoe" equals "zoe" but differs from "Zoé".
            made->setStrength(icu::Collator::SECONDARY); // letter case ignored, accents not
        } else {
            // The initialiser runs once per thread, so a failure here puts that thread on the
            // lower-cased comparison below for good.
            made.reset();
        }
        return made;
    }();
    // Without a collator the order is that of the lower-cased bytes, which is code point order:
    // "é" then sorts after "z".
    if (!collator) {
        const std::string a = lowercased(left);
        const std::string b = lowercased(right);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
                              icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// The detour through UTF-16 turns invalid sequences into U+FFFD, and the result can differ in byte
// length from the input. With the root locale "I" becomes "i" on a Turkish system too.
std::string lowercased(std::string_view text) {
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::string_view trimmingCodePoints(std::string_view text, bool (*shouldTrim)(std::int32_t codePoint)) {
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 codePoint = 0;
        U8_NEXT(text.data(), next, length, codePoint);
        if (codePoint < 0 || !shouldTrim(codePoint)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    // Stepping back is bounded by `start`, so text that is trimmed entirely gives an empty view.
    // For two spaces, "a" and one space, `start` stops at 2 and `end` moves from 4 to 3, leaving
    // one byte.
    while (end > start) {
        int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(text.data(), start, previous, codePoint);
        if (codePoint < 0 || !shouldTrim(codePoint)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimmingCodePoints(text, isWhitespaceOrNewline);
}

std::string_view trimmingControlAndFormatCharacters(std::string_view text) {
    return trimmingCodePoints(text, [](std::int32_t codePoint) {
        const auto type = u_charType(codePoint);
        return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
    });
}

std::string oneLineName(std::string_view text) {
    // The repaired copy needs a name of its own, since `trimmed` is a view into it and is read
    // until the end.
    const std::string valid = validUTF8(text);
    const std::string_view trimmed = trimmingControlAndFormatCharacters(valid);
    // Controls are C0, DEL and C1; a C1 code point is two bytes in UTF-8 and
    // becomes one space.
    std::string spaced;
    spaced.reserve(trimmed.size());
    for (std::size_t index = 0; index < trimmed.size(); ++index) {
        const auto byte = static_cast<unsigned char>(trimmed[index]);
        // C1 controls are 0xC2 followed by 0x80 to 0x9F. The lower bound needs no test, because in
        // valid UTF-8 the byte after 0xC2 is at least 0x80. U+0085 (0xC2 0x85) becomes one space
        // with its second byte skipped, while a no-break space (0xC2 0xA0) stays.
        const bool c1 =
            byte == 0xc2 && index + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[index + 1]) <= 0x9f;
        if (byte < 0x20 || byte == 0x7f || c1) {
            spaced.push_back(' ');
            index += c1 ? 1 : 0;
        } else {
            spaced.push_back(trimmed[index]);
        }
    }
    return spaced;
}

std::string xmlSafeText(std::string_view text) {
    return replacingCodePoints(text, isXMLCharacter);
}

} // namespace torrivane
