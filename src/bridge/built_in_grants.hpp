#pragma once

#include <vector>

#include "grants/capability.hpp"

namespace velmo {

// The grants of the built-in pages: drag regions on the connect and launch pages, the
// connect page's commands and window buttons in the main window, the launch page's status
// in the launch window, and for the page of an unreachable server its three commands only.
std::vector<Capability> built_in_capabilities();

}  // namespace velmo
