#pragma once

// What the client asks of the desktop outside its windows: the per-user folders and the
// default handler of an address.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace velmo::desktop {

// $XDG_CONFIG_HOME/<identifier>, $XDG_CACHE_HOME/<identifier>, $XDG_DATA_HOME/<identifier>.
std::optional<std::filesystem::path> user_config_dir(std::string_view identifier);
std::optional<std::filesystem::path> user_cache_dir(std::string_view identifier);
std::optional<std::filesystem::path> user_data_dir(std::string_view identifier);

// The folder, made the user's alone (it holds the cookie store, the server choice and the
// notification pictures); nullopt when it cannot be made so.
std::optional<std::filesystem::path> private_folder(const std::optional<std::filesystem::path>& folder);

// Launches the default handler in this process; the error names the reason.
Result<void> open_with_default_handler(std::string_view url);

}  // namespace velmo::desktop
