#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo::url {

// Domain to ASCII with the non-strict options of the URL Standard (UTS #46, no
// hyphen or DNS-length checks, no STD3 rules, non-transitional). The input is
// valid UTF-8; nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace velmo::url
