#pragma once

// Whether the security origin the engine computed for a document is the one its address
// stands for. A sandboxed document (a sandboxed frame, or a page served with a sandbox
// policy) has an opaque origin, serialised "null", whatever its address says.

#include <string>
#include <string_view>

namespace velmo {

// The origin that a document at this address has when nothing makes it opaque: the
// built-in pages' own origin, or the origin of a web address; "null" for anything else.
std::string origin_of_address(std::string_view address);

// True only when the engine's origin equals the address's origin and is not opaque.
bool origin_matches_address(std::string_view address, std::string_view engine_origin);

}  // namespace velmo
