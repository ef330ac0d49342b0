#include "client/window_policies.hpp"

#include "base/dropped_failure.hpp"
#include "client/mail_address.hpp"
#include "server_choice/server_views.hpp"
#include "shell/local_pages.hpp"
#include "state/opening_budget.hpp"
#include "url/url.hpp"

namespace velmo {

namespace {

// Only web addresses share the server's origin; blob: and the like never do here, even
// though a browser would give them their creator's origin.
bool on_connected_server(App& app, const url::Url& address, std::string_view view) {
    auto server = server_of_view(app, view);
    return server && on_server(*server, address);
}

// A click on a link to another of the servers kept open shows that server with the address.
bool switched_to_listed_server(App& app, const NavigationRequest& request) {
    return request.user_gesture && !request.by_client && open_on_listed_server(app, request.view, request.url);
}

// Only when the user asked (a click, a key): what a script asks by itself is refused
// without a word.
void hand_to_browser(App& app, const url::Url& address, bool user_gesture) {
    if (user_gesture && goes_to_browser(address)) ignore_in_passing(open_outside(app, address_to_open(address)));
}

}  // namespace

bool goes_to_browser(const url::Url& address) {
    return is_web_scheme(address.scheme()) || address.scheme() == "mailto";
}

NavigationDecision navigation_policy(App& app, const NavigationRequest& request) {
    auto parsed = url::parse(request.url);
    if (!parsed) return NavigationDecision::refuse;
    const auto& target = parsed.value();
    const auto& scheme = target.scheme();
    if (request.new_window) {
        if (!switched_to_listed_server(app, request)) hand_to_browser(app, target, request.user_gesture);
        return NavigationDecision::refuse;
    }
    // Only the client takes a window to its built-in pages: a page that could would get
    // their commands (a connect page rewrites the saved server).
    if (is_local_page(target.href())) return request.by_client ? NavigationDecision::allow : NavigationDecision::refuse;
    // Unsandboxed web processes show no page from elsewhere.
    if (app.facts.sandbox_unavailable) return NavigationDecision::refuse;
    if (scheme == "about" || scheme == "blob" || scheme == "data") return NavigationDecision::allow;
    if (on_connected_server(app, target, request.view)) return NavigationDecision::allow;
    if (!switched_to_listed_server(app, request)) hand_to_browser(app, target, request.user_gesture);
    return NavigationDecision::refuse;
}

}  // namespace velmo
