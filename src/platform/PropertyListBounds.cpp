#include "platform/PropertyListBounds.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace torrivane {

namespace {

constexpr std::string_view binaryMagic = "bplist00";
constexpr std::size_t binaryTrailerSize = 32;

// "&#0;", "&#x00;" and the like at the start of `text`. A reference without
// its ";" counts too, whatever a reader makes of it.
bool isNulReference(std::string_view text) {
    if (!text.starts_with("&#")) {
        return false;
    }
    std::size_t index = 2;
    const bool hexadecimal = index < text.size() && (text[index] == 'x' || text[index] == 'X');
    index += hexadecimal ? 1 : 0;
    const std::size_t digits = index;
    while (index < text.size() && text[index] == '0') {
        ++index;
    }
    if (index == digits) {
        return false; // no digit, or a first digit other than 0
    }
    const char next = index < text.size() ? text[index] : ';';
    const bool moreDigits =
        (next >= '1' && next <= '9') || (hexadecimal && ((next >= 'a' && next <= 'f') || (next >= 'A' && next <= 'F')));
    return !moreDigits;
}

// One pass over the tags: an upper bound on the nesting of elements and on
// their number. The search for a tag's end stops at the next "<", so the
// pass stays linear whatever the bytes.
bool xmlWithinBounds(std::string_view xml, PropertyListBounds bounds) {
    std::size_t depth = 0;
    std::size_t values = 0;
    for (std::size_t index = 0; index < xml.size(); ++index) {
        if (xml[index] == '\0' || (xml[index] == '&' && isNulReference(xml.substr(index)))) {
            return false;
        }
        if (xml[index] != '<') {
            continue;
        }
        const char next = index + 1 < xml.size() ? xml[index + 1] : '\0';
        if (next == '/') {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (next == '?' || next == '!') {
            continue;
        }
        if (++values > bounds.maximumValues) {
            return false;
        }
        std::size_t end = index + 1;
        while (end < xml.size() && xml[end] != '>' && xml[end] != '<') {
            ++end;
        }
        const bool selfClosing = end < xml.size() && xml[end] == '>' && xml[end - 1] == '/';
        if (!selfClosing && ++depth > bounds.maximumDepth) {
            return false;
        }
        index = end < xml.size() && xml[end] == '<' ? end - 1 : end;
    }
    return true;
}

// `width` bytes (1 to 8) at `position`, big-endian, when they lie inside.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t position, std::uint64_t width) {
    if (width == 0 || width > 8 || position > bytes.size() || bytes.size() - position < width) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::uint64_t index = 0; index < width; ++index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[position + index]);
    }
    return value;
}

// Whether text of code units `unit` bytes wide holds a unit that is 0.
bool containsNul(std::string_view text, std::uint64_t unit) {
    for (std::size_t index = 0; index + unit <= text.size(); index += unit) {
        if (text.substr(index, unit).find_first_not_of('\0') == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// What the walk needs of one object: whether it is an array, a set or a
// dictionary, and where its references (a dictionary's keys, then its values) lie.
struct ObjectReferences {
    bool isContainer = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

class BinaryWalk {
public:
    BinaryWalk(std::string_view bytes, PropertyListBounds bounds) : bytes_(bytes), bounds_(bounds) {}

    bool withinBounds() {
        if (bytes_.size() < binaryMagic.size() + binaryTrailerSize) {
            return false;
        }
        const std::uint64_t trailer = bytes_.size() - binaryTrailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        referenceSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const auto objectCount = bigEndian(bytes_, trailer + 8, 8);
        const auto topObject = bigEndian(bytes_, trailer + 16, 8);
        const auto offsetTable = bigEndian(bytes_, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8 || !objectCount ||
            !topObject || !offsetTable || *offsetTable > trailer ||
            *objectCount > (trailer - *offsetTable) / offsetSize_ || *topObject >= *objectCount) {
            return false;
        }
        // Every object a writer puts in the file is a value of the tree at least once.
        if (*objectCount > bounds_.maximumValues) {
            return false;
        }
        // Objects lie between the header and the offset table.
        objects_ = bytes_.substr(0, *offsetTable);
        offsetTable_ = *offsetTable;
        states_.assign(*objectCount, State::unvisited);
        heights_.assign(*objectCount, 0);
        values_.assign(*objectCount, 0);
        return walk(*topObject);
    }

private:
    enum class State : std::uint8_t { unvisited, inProgress, done };

    struct Frame {
        std::uint64_t object;
        ObjectReferences references;
        std::uint64_t next = 0;
        std::size_t height = 1;
        std::size_t values = 1;
    };

    // None when the object's header does not lie inside the bytes.
    std::optional<ObjectReferences> references(std::uint64_t object) const {
        const auto offset = bigEndian(bytes_, offsetTable_ + object * offsetSize_, offsetSize_);
        const auto marker = offset && *offset >= binaryMagic.size() ? bigEndian(objects_, *offset, 1) : std::nullopt;
        if (!marker) {
            return std::nullopt;
        }
        const unsigned type = static_cast<unsigned>(*marker >> 4);
        const bool isDictionary = type == 0xD;
        const bool isText = type == 0x5 || type == 0x6; // ASCII, UTF-16
        if (type != 0xA && type != 0xC && !isDictionary && !isText) {
            return ObjectReferences{};
        }
        std::uint64_t count = *marker & 0xF;
        std::uint64_t first = *offset + 1;
        if (count == 0xF) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            const auto sizeMarker = bigEndian(objects_, first, 1);
            if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0xF) > 3) {
                return std::nullopt;
            }
            const std::uint64_t width = std::uint64_t{1} << (*sizeMarker & 0xF);
            const auto longCount = bigEndian(objects_, first + 1, width);
            if (!longCount) {
                return std::nullopt;
            }
            count = *longCount;
            first += 1 + width;
        }
        if (isText) {
            const std::uint64_t unit = type == 0x6 ? 2 : 1;
            if (first > objects_.size() || count > (objects_.size() - first) / unit) {
                return std::nullopt;
            }
            return containsNul(objects_.substr(first, count * unit), unit) ? std::nullopt
                                                                           : std::optional(ObjectReferences{});
        }
        const std::uint64_t perEntry = isDictionary ? 2 : 1;
        if (first > objects_.size() || count > (objects_.size() - first) / (referenceSize_ * perEntry)) {
            return std::nullopt;
        }
        return ObjectReferences{true, first, count * perEntry};
    }

    // Depth first without recursion; each object is measured once and its
    // measure added again for every further reference to it.
    bool walk(std::uint64_t top) {
        const auto topReferences = references(top);
        if (!topReferences) {
            return false;
        }
        if (bounds_.maximumValues < 1 || (topReferences->isContainer && bounds_.maximumDepth < 1)) {
            return false;
        }
        if (!topReferences->isContainer) {
            return true;
        }
        std::vector<Frame> stack{Frame{top, *topReferences}};
        states_[top] = State::inProgress;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.references.count) {
                const Frame finished = frame;
                stack.pop_back();
                states_[finished.object] = State::done;
                heights_[finished.object] = finished.height;
                values_[finished.object] = finished.values;
                if (!stack.empty() && !add(stack.back(), finished.height, finished.values)) {
                    return false;
                }
                continue;
            }
            const auto child =
                bigEndian(objects_, frame.references.first + frame.next * referenceSize_, referenceSize_);
            ++frame.next;
            // A reference to an object still being walked is a cycle.
            if (!child || *child >= states_.size() || states_[*child] == State::inProgress) {
                return false;
            }
            if (states_[*child] == State::done) {
                if (!add(frame, heights_[*child], values_[*child])) {
                    return false;
                }
                continue;
            }
            const auto childReferences = references(*child);
            if (!childReferences) {
                return false;
            }
            if (!childReferences->isContainer) {
                states_[*child] = State::done;
                values_[*child] = 1;
                if (!add(frame, 0, 1)) {
                    return false;
                }
                continue;
            }
            if (stack.size() >= bounds_.maximumDepth) {
                return false;
            }
            states_[*child] = State::inProgress;
            stack.push_back(Frame{*child, *childReferences}); // `frame` is not used after this
        }
        return true;
    }

    bool add(Frame& parent, std::size_t childHeight, std::size_t childValues) const {
        parent.height = std::max(parent.height, childHeight + 1);
        parent.values += childValues;
        return parent.height <= bounds_.maximumDepth && parent.values <= bounds_.maximumValues;
    }

    std::string_view bytes_;
    std::string_view objects_;
    PropertyListBounds bounds_;
    std::uint64_t offsetSize_ = 0;
    std::uint64_t referenceSize_ = 0;
    std::uint64_t offsetTable_ = 0;
    std::vector<State> states_;
    std::vector<std::size_t> heights_;
    std::vector<std::size_t> values_;
};

} // namespace

bool propertyListWithinBounds(std::string_view bytes, PropertyListBounds bounds) {
    if (bytes.substr(0, binaryMagic.size()) == binaryMagic) {
        return BinaryWalk(bytes, bounds).withinBounds();
    }
    return xmlWithinBounds(bytes, bounds);
}

} // namespace torrivane
