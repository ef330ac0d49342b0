#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.hpp"
#include "base/translate.hpp"
#include "shell/command_options.hpp"

namespace velmo {

// After an option that was not understood; "{}" is the program's name.
inline constexpr std::string_view SEE_HELP_TEXT = N_("Run \"{} --help\" to see the options.");

// The client's options, one row each, in the order --help lists them, described in the
// user's language.
std::vector<CommandOption> command_options();

// What the given options ask of this start: --version prints "Velmo <version>" and ends.
std::optional<OptionsAnswer> answer_command_options(const Config& config, const std::vector<std::string>& given);

}  // namespace velmo
