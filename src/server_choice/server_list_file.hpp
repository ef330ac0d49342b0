#pragma once

// The list of servers kept open, "servers.json" in the configuration folder. It exists
// only while two or more servers are listed: a client with one server keeps just
// server.json, which always names the server shown last.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "state/server_list.hpp"

namespace velmo {

std::optional<std::filesystem::path> server_list_path(App& app);

// The addresses a list file's text holds, in order: one object whose "servers" member is a
// list of at least one server address, each valid and none twice. Anything else: nothing.
std::optional<std::vector<ServerOrigin>> read_server_list_json(std::string_view text);
// The compact form written: {"servers":["...","..."]}.
std::string write_server_list_json(const ServerList& list);

// The servers of this run: the list file's, else the policy's preset, with the server that
// load_server finds added (and shown) when it is not among them. A list file that cannot be
// read is told in the client's log and left as it is; the client then holds the one server.
// Where the policy locks the servers, its preset alone.
ServerList load_server_list(App& app);
// Keeps the list and writes the list file soon while two or more servers are listed, and
// deletes it otherwise; writes nothing where the policy locks the servers.
Result<void> save_server_list(App& app, const ServerList& list);

}  // namespace velmo
