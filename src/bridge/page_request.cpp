#include "bridge/page_request.hpp"

#include <exception>

#include "base/placeholders.hpp"
#include "commands/command_table.hpp"
#include "grants/document_origin.hpp"

namespace velmo {
namespace {

Reply refusal(std::string_view pattern, std::string_view name) {
    return Reply{false, fill_placeholders(pattern, {name})};
}

Reply run_window_operation(WindowOperation operation, WindowControl& window) {
    switch (operation) {
        case WindowOperation::start_dragging: window.start_dragging(); break;
        case WindowOperation::toggle_maximize_by_drag:
        case WindowOperation::toggle_maximize: window.toggle_maximize(); break;
        case WindowOperation::minimize: window.minimize(); break;
        case WindowOperation::is_maximized: return Reply{true, window.is_maximized()};
        case WindowOperation::close: window.close(); break;
    }
    return Reply{true, nullptr};
}

// The arguments are read only once the caller is known to be granted the command, so an
// ungranted page cannot make the event loop parse anything.
Reply handle_command(const PageMessage& message, const GrantRegistry& grants, const CommandRunner& run_command) {
    // Names outside the table have no permission of their own, so no grant names them.
    auto permission = permission_for_command(message.name);
    if (!permission || !page_allowed(grants, message, *permission)) return refusal(NOT_ALLOWED_TEXT, message.name);
    if (message.args_json.size() > MAX_ARGUMENTS_BYTES) return refusal(ARGUMENTS_TOO_LARGE_TEXT, message.name);
    auto args = nlohmann::json::parse(message.args_json, nullptr, false);
    if (args.is_discarded()) return Reply{false, std::string(MALFORMED_CALL_TEXT)};
    Call call{.command = message.name, .args = std::move(args), .window_label = message.window_label,
              .frame_url = message.frame_url};
    try {
        auto reply = run_command(call);
        if (!reply) return refusal(NOT_FOUND_TEXT, message.name);
        return std::move(*reply);
    } catch (const std::exception&) {
        return refusal(COMMAND_FAILED_TEXT, message.name);
    }
}

Reply handle_window_operation(const PageMessage& message, const GrantRegistry& grants, WindowControl& window) {
    auto operation = window_operation_named(message.name);
    if (!operation) return refusal(UNKNOWN_WINDOW_OPERATION_TEXT, message.name);
    if (!page_allowed(grants, message, window_operation_permission(*operation))) {
        return refusal(WINDOW_NOT_ALLOWED_TEXT, window_operation_name(*operation));
    }
    return run_window_operation(*operation, window);
}

}  // namespace

bool page_allowed(const GrantRegistry& grants, const PageMessage& message, std::string_view permission) {
    return origin_matches_address(message.frame_url, message.frame_origin) &&
           grants.allows_in_view(message.window_label, message.frame_url, message.view_url, permission) &&
           grants.allows_in_view(message.window_label, message.installed_url, message.view_url, permission);
}

Reply handle_page_message(const PageMessage& message, const GrantRegistry& grants, const CommandRunner& run_command,
                          WindowControl& window) {
    if (message.kind == KIND_INVOKE) return handle_command(message, grants, run_command);
    if (message.kind == KIND_WINDOW) return handle_window_operation(message, grants, window);
    return Reply{false, std::string(MALFORMED_CALL_TEXT)};
}

}  // namespace velmo
