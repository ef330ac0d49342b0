#pragma once

#include <string>
#include <string_view>

namespace velmo::url {

// Decodes bytes as UTF-8 the way the Encoding Standard does, each invalid
// sequence becoming U+FFFD, and returns the result encoded again.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace velmo::url
