#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmo {

// The form every code and state of a sign-in link must have: 16 to 128 ASCII letters,
// digits, "-" and "_".
bool is_valid_handoff_token(std::string_view text);

// A fresh one-time state token: 24 random bytes as 48 lower-case hexadecimal digits.
Result<std::string> new_state_token();

}  // namespace velmo
