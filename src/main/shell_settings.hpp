#pragma once

#include "shell/platform.hpp"

namespace velmo {

// The facilities the client switches on, in order, and the geometry store's settings.
ShellSettings shell_settings();

}  // namespace velmo
