#pragma once

#include <vector>

#include "grants/capability.hpp"

namespace velmo {

// The grants of the built-in pages: drag regions everywhere, the connect page's commands
// and window buttons in the main window, the launch page's status in the launch window.
std::vector<Capability> built_in_capabilities();

}  // namespace velmo
