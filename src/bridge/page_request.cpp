#include "bridge/page_request.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "grants/document_origin.hpp"
#include "state/app.hpp"

namespace velmo {
namespace {

Reply refusal(std::string_view pattern, std::string_view name) {
    return Reply{false, fill_placeholders(pattern, {name})};
}

// A page may put the main window away but never end the client: the window hides where
// the desktop shows the tray (the user gets it back from there), and is minimised where it
// does not. Only the user's own close quits there.
WindowAction page_close(std::string_view label, Shell& shell) {
    if (window_of_view(label) != MAIN_WINDOW) return WindowAction::ask_to_close;
    return shell.tray_host_present() ? WindowAction::hide : WindowAction::minimize;
}

// The action a window operation stands for; is_maximized is a question, answered apart.
WindowAction window_action(WindowOperation operation, std::string_view label, Shell& shell) {
    switch (operation) {
        case WindowOperation::start_dragging: return WindowAction::start_dragging;
        case WindowOperation::toggle_maximize_by_drag:
        case WindowOperation::toggle_maximize: return WindowAction::toggle_maximize;
        case WindowOperation::minimize: return WindowAction::minimize;
        case WindowOperation::close:
        case WindowOperation::is_maximized: break;
    }
    return page_close(label, shell);
}

// The calling window may have gone since the page called; the page gets its answer anyway.
Reply run_window_operation(WindowOperation operation, std::string_view label, Shell& shell) {
    if (operation == WindowOperation::is_maximized) return Reply{true, shell.window_now(label).maximized};
    ignore_in_passing(shell.act_on_window(label, window_action(operation, label, shell)));
    return Reply{true, nullptr};
}

// The call with its arguments read; nullopt when they are not JSON.
std::optional<Call> read_call(const PageMessage& message, const CommandEntry& entry) {
    auto args = read_arguments(message.args_json, entry.parameters);
    if (!args) return std::nullopt;
    return Call{.command = message.name, .args = std::move(*args), .window_label = message.window_label,
                .frame_url = message.frame_url};
}

// Runs the command; the whole answer to a granted call whose arguments were read.
Reply run_call(const PageMessage& message, const std::optional<Call>& call, const CommandRunner& run) {
    if (!call) return Reply{false, std::string(MALFORMED_CALL_TEXT)};
    try {
        auto reply = run(*call);
        if (!reply) return refusal(NOT_FOUND_TEXT, message.name);
        return std::move(*reply);
    } catch (const std::exception&) {
        return refusal(COMMAND_FAILED_TEXT, message.name);
    }
}

// The arguments are read only once the caller is known to be granted the command, so an
// ungranted page cannot make the client parse anything.
void handle_command(const PageMessage& message, const PageCallRoutes& routes, ReplyTo reply) {
    const CommandEntry* entry = find_command(message.name);
    // Names outside the table have no permission of their own, so no grant names them.
    if (entry == nullptr || !page_allowed(routes.grants, message, command_permission(entry->name))) {
        return reply(refusal(NOT_ALLOWED_TEXT, message.name));
    }
    if (message.args_json.size() > arguments_limit(*entry)) {
        return reply(refusal(ARGUMENTS_TOO_LARGE_TEXT, message.name));
    }
    if (message.args_json.size() <= SMALL_ARGUMENTS_BYTES) {
        return reply(run_call(message, read_call(message, *entry), routes.run_command));
    }
    auto& in_flight = routes.large_calls[message.window_label];
    if (in_flight >= MAX_LARGE_CALLS_PER_VIEW) return reply(refusal(TOO_MANY_CALLS_TEXT, message.name));
    ++in_flight;
    // Large arguments are read on a worker; the command runs back on the loop. The text is
    // let go once read, so that a call holds its arguments once at a time.
    routes.tasks.spawn([message = PageMessage(message), entry, &tasks = routes.tasks, &large_calls = routes.large_calls,
                        run = routes.run_command, reply = std::move(reply)]() mutable {
        auto call = read_call(message, *entry);
        std::string().swap(message.args_json);
        tasks.post([message = std::move(message), call = std::move(call), &large_calls, run = std::move(run),
                    reply = std::move(reply)] {
            if (auto found = large_calls.find(message.window_label); found != large_calls.end() && --found->second == 0) {
                large_calls.erase(found);
            }
            reply(run_call(message, call, run));
        });
    });
}

Reply handle_window_operation(const PageMessage& message, const PageCallRoutes& routes) {
    auto operation = window_operation_named(message.name);
    if (!operation) return refusal(UNKNOWN_WINDOW_OPERATION_TEXT, message.name);
    if (!page_allowed(routes.grants, message, window_operation_permission(*operation))) {
        return refusal(WINDOW_NOT_ALLOWED_TEXT, window_operation_name(*operation));
    }
    return run_window_operation(*operation, message.window_label, routes.shell);
}

}  // namespace

std::size_t arguments_limit(const CommandEntry& entry) {
    const bool picture = std::any_of(entry.parameters.begin(), entry.parameters.end(), [](const Parameter& parameter) {
        return parameter.kind == ArgumentKind::optional_bytes;
    });
    return picture ? PICTURE_ARGUMENTS_BYTES : SMALL_ARGUMENTS_BYTES;
}

bool page_allowed(const GrantRegistry& grants, const PageMessage& message, std::string_view permission) {
    return origin_matches_address(message.frame_url, message.frame_origin) &&
           grants.allows_in_view(message.window_label, message.frame_url, message.view_url, permission) &&
           grants.allows_in_view(message.window_label, message.installed_url, message.view_url, permission);
}

void handle_page_message(const PageMessage& message, const PageCallRoutes& routes, ReplyTo reply) {
    if (message.kind == KIND_INVOKE) return handle_command(message, routes, std::move(reply));
    if (message.kind == KIND_WINDOW) return reply(handle_window_operation(message, routes));
    reply(Reply{false, std::string(MALFORMED_CALL_TEXT)});
}

}  // namespace velmo
