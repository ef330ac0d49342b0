#include "handoff/link_handler.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/dropped_failure.hpp"
#include "handoff/handoff_token.hpp"
#include "presenting/showing_main_window.hpp"
#include "url/form_urlencoded.hpp"

namespace velmo {

namespace {

struct SignInResult {
    std::string code;
    std::string state;
};

// The code and state a link carries, when it is a sign-in link of the right form.
std::optional<SignInResult> read_sign_in_link(const url::Url& link, std::string_view scheme) {
    // The host of a link of a non-special scheme is kept as written, so "AUTH" stays "AUTH".
    if (link.scheme() != scheme || link.host_text() != LINK_HOST) return std::nullopt;
    std::optional<std::string> code;
    std::optional<std::string> state;
    for (auto& [name, value] : url::parse_form_urlencoded(link.query().value_or(""))) {
        if (name == "code") code = std::move(value);
        if (name == "state") state = std::move(value);
    }
    if (!code || !state || !is_valid_handoff_token(*code) || !is_valid_handoff_token(*state)) return std::nullopt;
    return SignInResult{std::move(*code), std::move(*state)};
}

// Taking the pending sign-in before comparing makes it single-use: of two links arriving
// together only the first can match, and a wrong or late one spends it. Gives the server
// that began the sign-in.
std::optional<ServerOrigin> redeem_pending_sign_in(App& app, const std::string& state, const MonotonicClock& clock) {
    auto pending = std::exchange(app.state.handoff, std::nullopt);
    if (!pending || pending->state != state || clock() - pending->started > SIGN_IN_LIFETIME) return std::nullopt;
    return std::move(pending->server);
}

std::optional<std::string> completion_address(const ServerOrigin& server, const SignInResult& result) {
    auto base = server.url();
    auto page = url::parse(COMPLETION_PATH, &base);
    if (!page) return std::nullopt;
    // Both values passed the token rule, so neither needs escaping.
    return page.value().href() + "?code=" + result.code + "&state=" + result.state;
}

// The one-time code goes only to the server that began the sign-in, in its own view.
void complete_sign_in(App& app, const ServerOrigin& began_on, const SignInResult& result,
                      const SwitchToServer& switch_to) {
    const auto address = completion_address(began_on, result);
    if (!address) return;
    const auto view = switch_to(app, began_on);
    if (!view) return;
    ignore_in_passing(app.shell.navigate_window(*view, *address));
    show_main_window(app);
}

}  // namespace

void handle_deep_links(App& app, const std::vector<url::Url>& links, const SwitchToServer& switch_to,
                       const MonotonicClock& clock) {
    for (const auto& link : links) {
        const auto result = read_sign_in_link(link, app.config.scheme);
        if (!result) continue;
        const auto began_on = redeem_pending_sign_in(app, result->state, clock);
        if (!began_on) continue;
        complete_sign_in(app, *began_on, *result, switch_to);
    }
}

}  // namespace velmo
