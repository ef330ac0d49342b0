#pragma once

#include <span>
#include <string>

#include "origin/server_origin.hpp"
#include "state/app.hpp"
#include "state/command_entry.hpp"

namespace velmo {

// "server-" and the origin text with every character but ASCII letters and digits as "-".
std::string server_capability_identifier(const ServerOrigin& server);
// ASCII letters and digits kept, every other character written as "-".
std::string server_capability_identifier_part(std::string_view text);
// What the server's pages in the main window may call, from the rows of the command table.
// view: the view of the main window the grant covers, the window's first by default.
Capability server_capability(const ServerOrigin& server, std::span<const CommandEntry> commands,
                             std::string_view view = MAIN_WINDOW);
// Grants the server's pages in the main window the commands they may call, and the
// desktop notifications of the web's Notification API.
Result<void> register_server_capability(App& app, const ServerOrigin& server);

}  // namespace velmo
