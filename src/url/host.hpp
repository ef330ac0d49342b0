#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace velmo::url {

// Parses a host and returns its serialisation: a lower-case ASCII domain, a
// dotted-quad IPv4 address, a compressed IPv6 address in brackets, or, for
// non-special URLs (is_opaque), a percent-encoded opaque host.
velmo::Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace velmo::url
