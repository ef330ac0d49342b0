#pragma once

#include "shell/platform.hpp"

namespace velmo {

// The geometry store's settings and the command line's options.
ShellSettings shell_settings();

}  // namespace velmo
