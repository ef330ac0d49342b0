#pragma once

// The commands that pages may call. The permission names are derived from the command
// names, and which pages may call a command from its row.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/translate.hpp"
#include "state/command_entry.hpp"

namespace velmo {

inline constexpr std::string_view NO_CALLING_WINDOW_TEXT = N_("The calling page is not shown in a window.");

std::span<const CommandEntry> command_table();
const CommandEntry* find_command(std::string_view name);

// The permission that allows the command; nullopt for a name outside the table, which no
// permission names.
std::optional<std::string> permission_for_command(std::string_view name);

// Every permission the table defines: the grants and the (unused) refusals.
std::vector<std::string> command_permissions();

}  // namespace velmo
