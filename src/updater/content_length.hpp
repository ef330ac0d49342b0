#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

// The announced total of a response: its Content-Length value when that is an unsigned
// decimal number of visible ASCII characters (a leading "+" allowed) that fits 64 bits.
// `value` is the header's field value with the surrounding blanks already removed.
std::optional<std::uint64_t> announced_total(std::string_view value);

}  // namespace velmo
