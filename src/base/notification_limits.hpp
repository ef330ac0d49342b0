#pragma once

// The longest texts a desktop notification of the client shows, in Unicode scalar values;
// longer ones are shortened with shorten_text.

#include <cstddef>

namespace velmo {

inline constexpr std::size_t TITLE_LIMIT = 120;
inline constexpr std::size_t BODY_LIMIT = 300;

}  // namespace velmo
