#include "server_choice/connect_commands.hpp"

#include <utility>

#include "base/dropped_failure.hpp"
#include "base/translate.hpp"
#include "presenting/showing_main_window.hpp"
#include "presenting/unread_count.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_capability.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_views.hpp"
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

}  // namespace

CurrentServer current_server(App& app, std::string_view window_label) {
    if (is_adding_view(app, window_label)) {
        auto shown = shown_server(app.state.servers);
        return {std::nullopt, app.config.dev_build, false, app.shell.tray_host_present(), true,
                shown ? std::optional(shown->url_text()) : std::nullopt};
    }
    auto saved = load_server(app);
    auto connected = shown_server(app.state.servers);
    auto server = connected ? connected : saved;
    return {server ? std::optional(server->url_text()) : std::nullopt, app.config.dev_build, connected.has_value(),
            app.shell.tray_host_present(), false, std::nullopt};
}

Result<void> connect(App& app, std::string_view window_label, std::string_view url) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    auto server = normalize_server_url(url);
    if (!server) return fail(server.error());
    if (is_adding_view(app, window_label)) return connect_added_server(app, window_label, server.value());
    if (app.state.servers.several_listed()) return replace_shown_listed_server(app, server.value());
    if (auto granted = register_server_capability(app, server.value()); !granted) return granted;

    ignore_in_passing(apply_server_change(app, begin_connection(app.state.servers, server.value())));
    app.state.handoff.reset();

    auto landing = landing_address(server.value());
    Result<void> navigated = landing ? app.shell.navigate_window(window_label, landing.value())
                                     : Result<void>(fail(landing.error()));
    if (!navigated) give_up_attempt(app);
    return navigated;
}

Result<void> cancel_connect(App& app, std::string_view window_label) {
    give_up_attempt(app);
    return app.shell.act_on_window(window_label, WindowAction::stop_loading);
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
