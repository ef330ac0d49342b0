#include "handoff/browser_login.hpp"

#include "base/translate.hpp"

#include "handoff/handoff_token.hpp"
#include "state/opening_budget.hpp"
#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace velmo {

namespace {

constexpr std::string_view STATE_KEY = "state";

Result<std::string> sign_in_address(const ServerOrigin& server, const std::string& state) {
    auto base = server.url();
    auto page = url::parse(SIGN_IN_PATH, &base);
    if (!page) return fail(page.error());
    return page.value().href() + "?" + url::serialize_form_urlencoded({{std::string(STATE_KEY), state}});
}

}  // namespace

Result<void> begin_browser_login(App& app, const MonotonicClock& clock) {
    const auto server = shown_server(app.state.servers);
    if (!server) return fail(translate(CHOOSE_SERVER_FIRST));
    auto state = new_state_token();
    if (!state) return fail(state.error());
    auto address = sign_in_address(*server, state.value());
    if (!address) return fail(address.error());

    // Replacing, not adding: only the newest sign-in can be completed.
    app.state.handoff = PendingLogin{.state = state.value(), .started = clock(), .server = *server};
    // The pending sign-in stays when the browser cannot be opened; the next attempt replaces it.
    return open_outside(app, address.value(), clock());
}

}  // namespace velmo
