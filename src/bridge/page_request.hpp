#pragma once

// One page call as the bridge handles it: parsed from the engine's message, checked
// against the grants, then run as a window operation or one of the application's
// commands, with exactly one reply.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/command_entry.hpp"
#include "base/result.hpp"
#include "grants/grants.hpp"
#include "grants/window_permissions.hpp"
#include "shell/events.hpp"

namespace velmo {

inline constexpr std::string_view NOT_ALLOWED_TEXT = "Command {} not allowed by ACL";
inline constexpr std::string_view NOT_FOUND_TEXT = "Command {} not found";
inline constexpr std::string_view WINDOW_NOT_ALLOWED_TEXT = "Window operation {} not allowed by ACL";
inline constexpr std::string_view UNKNOWN_WINDOW_OPERATION_TEXT = "Window operation {} not found";
inline constexpr std::string_view MALFORMED_CALL_TEXT = "Malformed bridge call";
inline constexpr std::string_view COMMAND_FAILED_TEXT = "Command {} failed";

// The message kinds the page's bridge object sends.
inline constexpr std::string_view KIND_INVOKE = "invoke";
inline constexpr std::string_view KIND_WINDOW = "window";

struct CommandRequest {
    std::string command;
    nlohmann::json args;
};

struct WindowRequest {
    WindowOperation operation;
};

struct PageRequest {
    std::variant<CommandRequest, WindowRequest> action;
    // The address of the calling frame's document now, and of the document in which the
    // bridge object was installed; both as the web engine reports them, never the page.
    std::string frame_url;
    std::string installed_url;
};

// Runs one granted command call; nullopt when no command has its name.
using CommandRunner = std::function<std::optional<Reply>(const Call& call)>;

// Validates the fields of one bridge message; the error is the reply's text.
Result<PageRequest> parse_page_request(std::string_view kind, std::string_view name, std::string_view args_json,
                                       std::string frame_url, std::string installed_url);

// Both documents must be granted the permission: a bridge object kept from a document
// that has gone acts for neither that document nor its successor unless both may.
bool page_allowed(const GrantRegistry& grants, std::string_view window_label, const PageRequest& request,
                  std::string_view permission);

Reply handle_page_request(const PageRequest& request, std::string_view window_label, const GrantRegistry& grants,
                          const CommandRunner& run_command, WindowControl& window);

// The whole way of one message: parse, check, run.
Reply handle_page_message(const PageMessage& message, const GrantRegistry& grants, const CommandRunner& run_command,
                          WindowControl& window);

}  // namespace velmo
