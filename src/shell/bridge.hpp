#pragma once

// One page call as the bridge handles it: grant check, then the window operation or the
// application's command, and exactly one reply. Independent of the toolkit: the GTK side
// parses the engine's message into a PageRequest and carries out window operations
// through WindowControl.

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/events.hpp"
#include "shell/grants.hpp"
#include "base/result.hpp"
#include "shell/window_permissions.hpp"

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

// The window that shows the calling page.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
    virtual void minimize() = 0;
    virtual bool is_maximized() = 0;
    virtual void close() = 0;
};

// Validates the fields of one bridge message; the error is the reply's text.
Result<PageRequest> parse_page_request(std::string_view kind, std::string_view name, std::string_view args_json,
                                       std::string frame_url, std::string installed_url);

// Both documents must be granted the permission: a bridge object kept from a document
// that has gone acts for neither that document nor its successor unless both may.
bool page_allowed(const GrantRegistry& grants, std::string_view window_label, const PageRequest& request,
                  std::string_view permission);

Reply handle_page_request(const PageRequest& request, std::string_view window_label, const GrantRegistry& grants,
                          ShellEvents& events, WindowControl& window);

}  // namespace velmo
