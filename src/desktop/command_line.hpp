#pragma once

// The command line's options as GApplication parses them.

#include <vector>

#include <gio/gio.h>

#include "shell/command_options.hpp"

namespace velmo::desktop {

// Makes the application accept the options (flags), described in its --help.
void add_command_options(GApplication* application, const std::vector<CommandOption>& options);

}  // namespace velmo::desktop
