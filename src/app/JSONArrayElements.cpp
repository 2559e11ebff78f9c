#include "app/JSONArrayElements.h"

namespace torrivane {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isWhitespace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

std::size_t skipWhitespace(std::string_view text, std::size_t offset) {
    while (offset < text.size() && isWhitespace(text[offset])) {
        ++offset;
    }
    return offset;
}

// The end of the element starting at `offset`: the first ',' or closing
// bracket outside every string and every bracket opened inside the element,
// or the end of the text.
std::size_t elementEnd(std::string_view text, std::size_t offset) {
    int depth = 0;
    bool inString = false;
    while (offset < text.size()) {
        const char character = text[offset];
        if (inString) {
            if (character == '\\') {
                offset += 2;
                continue;
            }
            inString = character != '"';
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            ++depth;
        } else if (character == ']' || character == '}') {
            if (depth == 0) {
                return offset;
            }
            --depth;
        } else if (character == ',' && depth == 0) {
            return offset;
        }
        ++offset;
    }
    return text.size();
}

} // namespace

std::optional<std::vector<std::string_view>> jsonArrayElements(std::string_view text) {
    // The JSON reader takes a NUL byte for the end of its input (inside a
    // string it is an error either way), and so does this.
    text = text.substr(0, text.find('\0'));
    std::size_t offset = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    offset = skipWhitespace(text, offset);
    if (offset == text.size() || text[offset] != '[') {
        return std::nullopt;
    }
    std::vector<std::string_view> elements;
    offset = skipWhitespace(text, offset + 1);
    if (offset < text.size() && text[offset] == ']') {
        return skipWhitespace(text, offset + 1) == text.size() ? std::optional(elements) : std::nullopt;
    }
    while (true) {
        const std::size_t start = offset;
        const std::size_t end = elementEnd(text, start);
        if (end == text.size()) {
            return std::nullopt;
        }
        std::size_t last = end;
        while (last > start && isWhitespace(text[last - 1])) {
            --last;
        }
        // "[,", "[1,]" and the like; a byte-order mark is one only at the
        // start of the text, though the element's own parse would skip it.
        if (last == start || text.substr(start).starts_with(byteOrderMark)) {
            return std::nullopt;
        }
        elements.push_back(text.substr(start, last - start));
        if (text[end] == ',') {
            offset = skipWhitespace(text, end + 1);
            continue;
        }
        if (text[end] != ']') {
            return std::nullopt;
        }
        return skipWhitespace(text, end + 1) == text.size() ? std::optional(std::move(elements)) : std::nullopt;
    }
}

} // namespace torrivane
