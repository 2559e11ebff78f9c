#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace torrivane {

// The text of each element of the JSON array that `text` holds, in order, so
// that a large array can be parsed one element at a time instead of as one
// document. Nothing when the text is not an array at its top level: brackets,
// separators, whitespace around them and an optional leading byte-order mark
// are checked here, and a NUL byte ends the text, as for the JSON reader; what each element holds is not, and is left
// to the element's own parse. Element texts point into `text`.
std::optional<std::vector<std::string_view>> jsonArrayElements(std::string_view text);

} // namespace torrivane
