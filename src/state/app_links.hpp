#pragma once

// How the client tells links of its own scheme among a command line's arguments.

#include <string_view>

namespace velmo {

// An argument to act on as a link: spelled exactly "<scheme>://…".
bool is_app_link(std::string_view argument, std::string_view scheme);

// An argument that names the scheme in any spelling ("VELMO:…", "velmo:…"): never carried
// into a restarted copy, so that no link is acted on twice.
bool names_app_scheme(std::string_view argument, std::string_view scheme);

}  // namespace velmo
