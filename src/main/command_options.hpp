#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.hpp"
#include "shell/command_options.hpp"

namespace velmo {

// The client's options, one row each, in the order --help lists them.
std::vector<CommandOption> command_options();

// Whether the command line holds the flag --name. Options that change how the client runs
// (rather than ending the start) are read from Shell::launch_arguments() with this; the
// command line has passed the option parser by then, so every option is a known one.
bool has_option(const std::vector<std::string>& arguments, std::string_view name);

// What the given options ask of this start: --version prints "Velmo <version>" and ends.
std::optional<OptionsAnswer> answer_command_options(const Config& config, const std::vector<std::string>& given);

}  // namespace velmo
