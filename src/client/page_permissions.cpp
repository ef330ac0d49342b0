/*
 * Answers the engine's permission requests for a page. permission_answer asks permission_policy
 * about each kind in the request and merges the answers, with a refusal outweighing a question and
 * a question outweighing consent. Capture kinds are judged by the address the view shows now,
 * notifications by the origin of the page named in the request.
 */
#include "client/page_permissions.hpp"

#include <algorithm>

#include "server_choice/server_views.hpp"
#include "shell/local_pages.hpp"
#include "url/url.hpp"

namespace velmo {

namespace {

// What the view shows now, not what the request names, must be the server's.
PermissionAnswer on_shown_server(App& app, std::string_view view) {
    auto shown = app.shell.window_now(view_or_main(view)).url;
    // Every doubt here, such as an unknown address, one that cannot be parsed or a view without a
    // server, ends in a question to the user, never in a refusal.
    if (!shown) return PermissionAnswer::ask_user;
    auto parsed = url::parse(*shown);
    auto server = server_of_view(app, view);
    if (parsed && server && on_server(*server, parsed.value())) return PermissionAnswer::allow;
    return PermissionAnswer::ask_user;
}

std::string origin_of(std::string_view address) {
    auto parsed = url::parse(address);
    // "null" is how an opaque origin is written; an address that cannot be parsed is treated the
    // same way.
    return parsed ? parsed.value().origin() : std::string("null");
}

bool notifications_granted(App& app, std::string_view page_url) {
    const auto asking = origin_of(page_url);
    // Opaque origins all read "null" and would otherwise match one another.
    if (asking == "null") return false;
    const auto& granted = app.state.web_notification_origins;
    return std::any_of(granted.begin(), granted.end(),
                       [&](const std::string& origin) { return origin_of(origin) == asking; });
}

}  // namespace

PermissionAnswer permission_policy(App& app, PermissionKind kind, const PermissionRequest& request) {
    switch (kind) {
        case PermissionKind::camera:
        case PermissionKind::microphone: return on_shown_server(app, request.view);
        case PermissionKind::screen:
        case PermissionKind::other_capture: return PermissionAnswer::ask_user;
        case PermissionKind::device_info:
            // on_shown_server answers allow or ask_user; here the question becomes a refusal, so
            // listing devices never prompts.
            return on_shown_server(app, request.view) == PermissionAnswer::allow ? PermissionAnswer::allow
                                                                                : PermissionAnswer::deny;
        case PermissionKind::notifications:
            return notifications_granted(app, request.page_url) ? PermissionAnswer::allow : PermissionAnswer::deny;
        case PermissionKind::pointer_lock: return PermissionAnswer::allow;
        case PermissionKind::location:
        case PermissionKind::clipboard_read:
        case PermissionKind::media_keys:
        case PermissionKind::storage_access:
        case PermissionKind::plugins:
        case PermissionKind::other: break;
    }
    return PermissionAnswer::deny;
}

PermissionDecision permission_answer(App& app, const PermissionRequest& request) {
    // Without this test an empty request would skip the loop and be allowed.
    if (request.kinds.empty()) return {PermissionAnswer::deny, {}};
    bool ask = false;
    for (const PermissionKind kind : request.kinds) {
        const auto answer = permission_policy(app, kind, request);
        // One refusal settles the request: screen with location is denied although screen alone
        // would ask, while pointer lock with screen asks.
        if (answer == PermissionAnswer::deny) return {PermissionAnswer::deny, {}};
        ask = ask || answer == PermissionAnswer::ask_user;
    }
    if (!ask) return {PermissionAnswer::allow, {}};
    return {PermissionAnswer::ask_user, prompt_origin(request.page_url)};
}

std::string prompt_origin(std::string_view page_url) {
    auto parsed = url::parse(page_url);
    if (!parsed || parsed.value().origin() == "null") return std::string(page_url);
    return parsed.value().origin();
}

}  // namespace velmo
