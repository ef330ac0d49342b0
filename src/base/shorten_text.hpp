#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

// Ends a shortened text.
inline constexpr std::string_view ELLIPSIS = "\u2026";

// The first `limit` Unicode scalar values of the text followed by ELLIPSIS, or the text
// unchanged when it has at most `limit` of them. A byte that does not start a well-formed
// UTF-8 sequence counts as one character and is kept as it is.
std::string shorten_text(std::string_view text, std::size_t limit);

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD.
std::string with_replacement_characters(std::string_view text);

}  // namespace velmo
