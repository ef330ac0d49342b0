#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "origin/server_origin.hpp"

namespace velmo {

inline constexpr std::string_view LANDING_PATH = "/channels/me";

// The server's landing page, "/channels/me" resolved against the server URL.
Result<std::string> landing_address(const ServerOrigin& server);
// Where the server's pages open: its landing page, else the server's own address.
std::string first_address(const ServerOrigin& server);

}  // namespace velmo
