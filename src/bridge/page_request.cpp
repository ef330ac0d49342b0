#include "bridge/page_request.hpp"

#include <exception>

#include "commands/command_table.hpp"
#include "base/placeholders.hpp"

namespace velmo {
namespace {

Reply refusal(std::string_view pattern, std::string_view name) {
    return Reply{false, fill_placeholders(pattern, {name})};
}

Reply run_granted_command(const CommandRequest& request, const PageRequest& page, std::string_view window_label,
                          const CommandRunner& run_command) {
    Call call{.command = request.command, .args = request.args, .window_label = std::string(window_label),
              .frame_url = page.frame_url};
    try {
        auto reply = run_command(call);
        if (!reply) return refusal(NOT_FOUND_TEXT, request.command);
        return std::move(*reply);
    } catch (const std::exception&) {
        return refusal(COMMAND_FAILED_TEXT, request.command);
    }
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

}  // namespace

Result<PageRequest> parse_page_request(std::string_view kind, std::string_view name, std::string_view args_json,
                                       std::string frame_url, std::string installed_url) {
    if (kind == KIND_INVOKE) {
        auto args = nlohmann::json::parse(args_json, nullptr, false);
        if (args.is_discarded()) return fail(std::string(MALFORMED_CALL_TEXT));
        return PageRequest{CommandRequest{std::string(name), std::move(args)}, std::move(frame_url),
                           std::move(installed_url)};
    }
    if (kind == KIND_WINDOW) {
        auto operation = window_operation_named(name);
        if (!operation) return fail(fill_placeholders(UNKNOWN_WINDOW_OPERATION_TEXT, {name}));
        return PageRequest{WindowRequest{*operation}, std::move(frame_url), std::move(installed_url)};
    }
    return fail(std::string(MALFORMED_CALL_TEXT));
}

bool page_allowed(const GrantRegistry& grants, std::string_view window_label, const PageRequest& request,
                  std::string_view permission) {
    return grants.allows(window_label, request.frame_url, permission) &&
           grants.allows(window_label, request.installed_url, permission);
}

Reply handle_page_request(const PageRequest& request, std::string_view window_label, const GrantRegistry& grants,
                          const CommandRunner& run_command, WindowControl& window) {
    if (const auto* command = std::get_if<CommandRequest>(&request.action)) {
        // Names outside the table have no permission of their own, so no grant names them.
        auto permission = permission_for_command(command->command);
        if (!permission || !page_allowed(grants, window_label, request, *permission)) {
            return refusal(NOT_ALLOWED_TEXT, command->command);
        }
        return run_granted_command(*command, request, window_label, run_command);
    }
    const auto operation = std::get<WindowRequest>(request.action).operation;
    if (!page_allowed(grants, window_label, request, window_operation_permission(operation))) {
        return refusal(WINDOW_NOT_ALLOWED_TEXT, window_operation_name(operation));
    }
    return run_window_operation(operation, window);
}

Reply handle_page_message(const PageMessage& message, const GrantRegistry& grants, const CommandRunner& run_command,
                          WindowControl& window) {
    auto request = parse_page_request(message.kind, message.name, message.args_json, message.frame_url,
                                      message.installed_url);
    if (!request) return Reply{false, request.error()};
    return handle_page_request(request.value(), message.window_label, grants, run_command, window);
}

}  // namespace velmo
