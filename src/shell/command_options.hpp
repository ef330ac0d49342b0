#pragma once

// The options of the client's command line: the core names them and says what they mean;
// the backend offers them through the desktop's own option parsing (and its --help).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A flag option: --name, described in one line of --help in the user's language.
struct CommandOption {
    std::string_view name;
    std::string description;
};

// A start that ends at once, before anything is shown: its exit status and what it
// prints on standard output.
struct OptionsAnswer {
    int exit_status = 0;
    std::string output;
};

// Given the names of the options on the command line, says whether the start ends at once.
using OptionsDecision = std::function<std::optional<OptionsAnswer>(const std::vector<std::string>& given)>;

}  // namespace velmo
