#pragma once

#include <cstddef>
#include <string_view>

namespace torrivane {

// How large a property list may grow once parsed. libplist 2.2 builds and
// frees nested values by recursion, and copies a binary list's shared objects
// once for every reference to them: a file of a megabyte nested a hundred
// thousand levels deep exhausts the stack, and one of a few hundred bytes whose
// arrays refer to the next one twice asks for gigabytes. Files that come from
// outside are checked against these bounds before libplist sees them.
struct PropertyListBounds {
    // Arrays, sets and dictionaries inside one another (XML: elements).
    std::size_t maximumDepth = 0;
    // Values of the parsed tree, counting a shared object once per reference.
    std::size_t maximumValues = 0;
};

// Far beyond any list the program reads (preferences, history, an
// application's Info.plist nests a few levels and holds thousands of values).
inline constexpr PropertyListBounds standardPropertyListBounds{32, 1'000'000};

// True when the bytes, read as the property list they claim to be (binary
// when they begin with "bplist00", XML otherwise), stay within the bounds. A
// binary list whose object table cannot be walked or whose objects contain
// themselves is not within them; XML is bounded from above by its tags, so
// text that only looks like tags (in comments or CDATA) counts too.
// A text or key with a NUL character is not within them either: libplist 2.2
// stops the whole program (a failed assertion) when such a text is read or a
// dictionary with such a key is walked. XML allows no NUL character at all,
// neither as a byte nor as a character reference.
bool propertyListWithinBounds(std::string_view bytes, PropertyListBounds bounds);

} // namespace torrivane
