#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/translate.hpp"
#include "origin/server_origin.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view NO_CONFIGURATION_FOLDER = N_("No configuration folder is available.");

// The saved server choice, "server.json" in the configuration folder.
std::optional<std::filesystem::path> server_file_path(App& app);
// The saved server, or when nothing usable is saved the policy's first server or else the
// default server; a saved retired address is moved to the default and the file rewritten.
// Where the policy locks the servers, its first server whatever is saved.
std::optional<ServerOrigin> load_server(App& app);
// Keeps the choice and writes it soon, or deletes the file when given nothing; fails at
// once only without a configuration folder.
Result<void> save_server(App& app, const std::optional<ServerOrigin>& server);

}  // namespace velmo
