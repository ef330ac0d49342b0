#pragma once

// The one table of well-formed UTF-8 sequences, shared by the URL parser, the settings
// reader and the notification texts.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The sequence at the start of a non-empty text: a well-formed one and its length, or an
// ill-formed one and the length of its maximal subpart (at least 1), as the Encoding
// Standard's decoder consumes it.
struct Utf8Sequence {
    std::size_t length = 0;
    bool valid = false;
};

Utf8Sequence utf8_sequence_at(std::string_view text);

// Decodes bytes as UTF-8 the way the Encoding Standard does, each maximal ill-formed
// subpart becoming U+FFFD, and returns the result encoded again.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace velmo
