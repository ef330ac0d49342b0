#pragma once

// The commands that pages may call: name, JSON parameters in declared order, body. The
// permission names are derived from the command names.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/arguments.hpp"
#include "app/app.hpp"
#include "shell/events.hpp"

namespace velmo {

inline constexpr std::string_view NO_CALLING_WINDOW_TEXT = "The calling page is not shown in a window.";

// Runs with the parameters already decoded, in the order the entry declares them.
using CommandBody = Result<nlohmann::ordered_json> (*)(App& app, const Call& call, const std::vector<Argument>& args);

struct CommandEntry {
    std::string_view name;
    std::span<const Parameter> parameters;
    CommandBody body;
};

std::span<const CommandEntry> command_table();
const CommandEntry* find_command(std::string_view name);

// "allow-" or "deny-" followed by the name with each "_" written as "-".
std::string command_permission(std::string_view name);
std::string command_refusal(std::string_view name);

// The permission that allows the command; nullopt for a name outside the table, which no
// permission names.
std::optional<std::string> permission_for_command(std::string_view name);

// Every permission the table defines: the grants and the (unused) refusals.
std::vector<std::string> command_permissions();

}  // namespace velmo
