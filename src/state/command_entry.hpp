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

// Which pages may call a command: the built-in connect page, the built-in launch page, the
// server's pages, the built-in page for an unreachable server, or the built-in page shown in
// place of a server's page that keeps stopping. The server's grant lists
// its desktop integrations, then the window operations, then the rest of its commands,
// each group in table order.
enum class Caller { connect_page, launch_page, server_integration, server_page, unreachable_page, stopped_page };

// One caller, or several joined with |.
class Callers {
public:
    // A single caller is a set of one, so a row names it as it is.
    constexpr Callers(Caller caller) : bits_(bit(caller)) {}
    constexpr Callers operator|(Caller other) const {
        Callers joined = *this;
        joined.bits_ |= bit(other);
        return joined;
    }
    constexpr bool contains(Caller caller) const { return (bits_ & bit(caller)) != 0; }

private:
    static constexpr unsigned bit(Caller caller) { return 1u << static_cast<unsigned>(caller); }
    unsigned bits_;
};

constexpr Callers operator|(Caller a, Caller b) { return Callers(a) | b; }

// Runs with the parameters already decoded, in the order the entry declares them.
using CommandBody = Result<nlohmann::ordered_json> (*)(App& app, const Call& call, const std::vector<Argument>& args);

struct CommandEntry {
    std::string_view name;
    Callers callers;
    std::span<const Parameter> parameters;
    // Runs on the event-loop thread; its slow work goes to a worker from there.
    CommandBody body;
};

// "allow-" or "deny-" followed by the name with each "_" written as "-".
std::string command_permission(std::string_view name);
std::string command_refusal(std::string_view name);

// The permissions of the commands that the caller may call, in table order.
std::vector<std::string> permissions_for(std::span<const CommandEntry> table, Caller caller);

}  // namespace velmo
