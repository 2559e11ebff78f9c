#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torrivane {

// Writes an XML property list in one pass, in the layout libplist 2.2 gives
// one (tabs, one element per line, `<dict/>` for an empty one), so that a file
// rewritten by this program keeps its bytes. The caller opens and closes the
// containers in order; an empty one is opened as empty and not closed.
class XMLPropertyListWriter {
public:
    explicit XMLPropertyListWriter(std::size_t expectedBytes);

    // The document, with its closing tag.
    std::string finish() &&;

    void beginDictionary(bool empty) { open(empty ? "<dict/>" : "<dict>", empty); }
    void endDictionary() { close("</dict>"); }
    void beginArray(bool empty) { open(empty ? "<array/>" : "<array>", empty); }
    void endArray() { close("</array>"); }

    // Text from outside: made XML-safe (`xmlSafeText`), markup escaped, and
    // carriage returns as references, since XML readers turn a raw one into
    // a line feed.
    void key(std::string_view name);
    void string(std::string_view text);
    // A key of this program's own: plain ASCII, nothing to escape.
    void fixedKey(std::string_view name);

    void integer(std::int64_t value);
    // libplist's spelling: "0.0", "nan", "+infinity", else printf's "%.17g"
    // in the C locale.
    void real(double value);
    void boolean(bool value);
    // Seconds since 2001 as UTC "YYYY-MM-DDTHH:MM:SSZ".
    void date(std::int32_t secondsSinceReference);

private:
    void indent() { document_.append(depth_, '\t'); }
    void open(std::string_view tag, bool empty);
    void close(std::string_view tag);
    void element(std::string_view tag, std::string_view text);
    void appendText(std::string_view text);

    std::string document_;
    std::size_t depth_ = 0;
};

} // namespace torrivane
