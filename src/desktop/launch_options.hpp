#pragma once

// The client's own command-line options. GApplication parses them in whichever copy was
// started and hands them to the running copy with the rest of the command line.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "shell/shell.hpp"

namespace velmo::desktop {

LaunchOptions launch_options_of(GApplicationCommandLine* command_line);
// The parser takes the options out of the arguments; the running copy's handler reads
// them there, as they were typed.
void restore_launch_options(GApplicationCommandLine* command_line, std::vector<std::string>& arguments);

// The end-to-end tests' shorter wait for a page that stops answering, in milliseconds in
// VELMO_TEST_UNRESPONSIVE_MS; nullopt in any other run.
std::optional<std::chrono::milliseconds> unresponsive_patience_for_tests();

}  // namespace velmo::desktop
