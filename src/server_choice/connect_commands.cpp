#include "server_choice/connect_commands.hpp"

#include <utility>

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "base/translate.hpp"
#include "presenting/showing_main_window.hpp"
#include "presenting/unread_count.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_capability.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_views.hpp"
#include "server_choice/unreachable_server.hpp"
#include "shell/local_pages.hpp"

namespace velmo {
namespace {

constexpr std::string_view SERVERS_LOCKED =
    N_("Your organisation has set the server for this computer; it cannot be changed here.");

Result<void> unless_locked(App& app) {
    if (app.facts.policy.lock_servers) return fail(translate(SERVERS_LOCKED));
    return {};
}

// Ends the attempt that has not answered, with the server before it current again.
void give_up_attempt(App& app) { ignore_in_passing(apply_server_change(app, cancel_connection(app.state.servers))); }

// Ends the attempt and loads the connect page afresh in its view, to show what was typed
// and why it ended. A fresh page rather than the one left waiting: the engine may not draw
// that one again once the load it started is stopped.
Result<void> return_to_connect_page(App& app, std::optional<LoadFailure> failure) {
    const auto& attempt = *app.state.servers.connecting;
    app.state.ended_attempt = EndedAttempt{attempt.typed, attempt.server.url().host(), failure};
    const std::string view = shown_view(app);
    give_up_attempt(app);
    return app.shell.navigate_window(view, local_page_url(CONNECT_PAGE));
}

// The text to show again and why, once: a later visit of the page starts as usual.
void take_ended_attempt(App& app, CurrentServer& page) {
    auto ended = std::exchange(app.state.ended_attempt, std::nullopt);
    if (!ended) return;
    page.url = ended->typed;
    if (ended->failure)
        page.error = fill_placeholders(translate(NOT_CONNECTED_TEXT), {ended->host, translate(failure_text(*ended->failure))});
}

Result<void> begin_attempt(App& app, std::string_view window_label, const ServerOrigin& server) {
    if (is_adding_view(app, window_label)) return connect_added_server(app, window_label, server);
    if (app.state.servers.several_listed()) return replace_shown_listed_server(app, server);
    if (auto granted = register_server_capability(app, server); !granted) return granted;

    ignore_in_passing(apply_server_change(app, begin_connection(app.state.servers, server)));
    app.state.handoff.reset();

    auto landing = landing_address(server);
    Result<void> navigated =
        landing ? app.shell.navigate_window(window_label, landing.value()) : Result<void>(fail(landing.error()));
    if (!navigated) give_up_attempt(app);
    return navigated;
}

}  // namespace

CurrentServer current_server(App& app, std::string_view window_label) {
    CurrentServer page;
    page.dev = app.config.dev_build;
    page.tray = app.shell.tray_host_present();
    if (is_adding_view(app, window_label)) {
        auto shown = shown_server(app.state.servers);
        page.adding = true;
        if (shown) page.back_to = shown->url_text();
    } else {
        auto saved = load_server(app);
        auto connected = shown_server(app.state.servers);
        auto server = connected ? connected : saved;
        if (server) page.url = server->url_text();
        page.back = connected.has_value();
        // The field may hold what was typed for another server.
        if (connected) page.back_to = connected->url_text();
    }
    take_ended_attempt(app, page);
    return page;
}

Result<void> connect(App& app, std::string_view window_label, std::string_view url) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    auto server = normalize_server_url(url);
    if (!server) return fail(server.error());
    app.state.ended_attempt.reset();
    auto begun = begin_attempt(app, window_label, server.value());
    if (auto& attempt = app.state.servers.connecting) attempt->typed = std::string(url);
    return begun;
}

Result<void> cancel_connect(App& app, std::string_view window_label) {
    if (app.state.servers.connecting) return return_to_connect_page(app, std::nullopt);
    return app.shell.act_on_window(window_label, WindowAction::stop_loading);
}

bool end_failed_attempt(App& app, std::string_view view, std::string_view address, LoadFailure failure,
                        bool certificate) {
    const auto& list = app.state.servers;
    if (certificate || !on_attempted_server(list, address) || view != shown_view(list)) return false;
    ignore_in_passing(return_to_connect_page(app, failure));
    return true;
}

void confirm_connection(App& app, std::string_view url) {
    ignore_in_passing(apply_server_change(app, confirm_connection(app.state.servers, url)));
}

Result<void> change_server(App& app) { return reset_server_choice(app); }

Result<void> add_server_page(App& app) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    if (auto begun = begin_adding_server(app); !begun) return begun;
    show_main_window(app);
    return {};
}

Result<void> reset_server_choice(App& app) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    give_up_attempt(app);
    // The connect page shows no count: the old server's leaves the badge and the tooltip.
    // With several servers the others' counts stay.
    if (app.state.servers.several_listed()) {
        set_view_unread(app, shown_view(app), 0);
    } else {
        show_unread_count(app, 0);
    }
    cancel_adding(app);
    if (auto navigated = app.shell.navigate_window(shown_view(app), local_page_url(CONNECT_PAGE)); !navigated)
        return navigated;
    show_main_window(app);
    return {};
}

}  // namespace velmo
