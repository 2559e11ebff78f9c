#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torrivane::testing {

// Hand-made property lists, for shapes that no writer produces: nesting far
// beyond the stack, objects shared many times over, cycles.

inline std::string repeatedText(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

// An XML property list of `depth` arrays inside one another.
inline std::string xmlNestedArrays(std::size_t depth) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + repeatedText("<array>", depth) +
           repeatedText("</array>", depth) + "</plist>";
}

inline std::string bigEndianBytes(std::uint64_t value, std::size_t width) {
    std::string bytes(width, '\0');
    for (std::size_t index = 0; index < width; ++index) {
        bytes[width - 1 - index] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

// The whole file around the given objects (each its encoded bytes), with
// 4-byte offsets and references of `referenceSize` bytes.
inline std::string binaryPropertyList(const std::vector<std::string>& objects, std::uint8_t referenceSize = 4,
                                      std::uint64_t topObject = 0) {
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::uint64_t offsetTable = bytes.size();
    for (const auto offset : offsets) {
        bytes += bigEndianBytes(offset, 4);
    }
    bytes += std::string(6, '\0');
    bytes += static_cast<char>(4);
    bytes += static_cast<char>(referenceSize);
    bytes += bigEndianBytes(objects.size(), 8) + bigEndianBytes(topObject, 8) + bigEndianBytes(offsetTable, 8);
    return bytes;
}

// An array object holding the objects of the given indices (4-byte references).
inline std::string binaryArray(const std::vector<std::uint64_t>& references) {
    std::string object(1, static_cast<char>(0xA0 | (references.size() < 15 ? references.size() : 0xF)));
    if (references.size() >= 15) {
        object += static_cast<char>(0x12);
        object += bigEndianBytes(references.size(), 4);
    }
    for (const auto reference : references) {
        object += bigEndianBytes(reference, 4);
    }
    return object;
}

// Arrays 0...count-1, each holding the next one `fanOut` times; the last is
// empty. Nested `count` deep, and 2^count - 1 values once parsed with a fan-out of 2.
inline std::string binaryArrayChain(std::size_t count, std::size_t fanOut) {
    std::vector<std::string> objects;
    for (std::size_t index = 0; index + 1 < count; ++index) {
        objects.push_back(binaryArray(std::vector<std::uint64_t>(fanOut, index + 1)));
    }
    objects.push_back(binaryArray({}));
    return binaryPropertyList(objects);
}

} // namespace torrivane::testing
