#pragma once

// The shape of the command table that pages call: name, who may call it, JSON parameters
// in declared order, body. The table itself is in commands/command_table.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace velmo {

struct App;

// One call from a page, with the caller as the web engine knows it.
struct Call {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window_label;
    std::string frame_url;  // address of the calling frame's document
};

enum class ArgumentKind { string, u32, optional_bytes };

struct Parameter {
    std::string_view key;
    ArgumentKind kind;
};

using Bytes = std::vector<std::uint8_t>;
using Argument = std::variant<std::string, std::uint32_t, std::optional<Bytes>>;

// Which pages may call a command: the built-in connect page, the built-in launch page, or
// the server's pages. The server's grant lists its desktop integrations, then the window
// operations, then the rest of its commands, each group in table order.
enum class Caller { connect_page, launch_page, server_integration, server_page };

// Runs with the parameters already decoded, in the order the entry declares them.
using CommandBody = Result<nlohmann::ordered_json> (*)(App& app, const Call& call, const std::vector<Argument>& args);

struct CommandEntry {
    std::string_view name;
    Caller caller;
    std::span<const Parameter> parameters;
    CommandBody body;
};

// "allow-" or "deny-" followed by the name with each "_" written as "-".
std::string command_permission(std::string_view name);
std::string command_refusal(std::string_view name);

// The permissions of the commands that the caller may call, in table order.
std::vector<std::string> permissions_for(std::span<const CommandEntry> table, Caller caller);

}  // namespace velmo
