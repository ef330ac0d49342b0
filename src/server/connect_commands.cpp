#include "server/connect_commands.hpp"

#include <utility>

#include "base/translate.hpp"
#include "state/showing_main_window.hpp"
#include "state/unread_count.hpp"
#include "base/dropped_failure.hpp"
#include "server/landing_page.hpp"
#include "server/server_capability.hpp"
#include "server/server_file.hpp"
#include "server/server_views.hpp"
#include "server/page_zoom.hpp"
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
void give_up_attempt(App& app) {
    if (auto attempt = app.state.connecting.take()) app.state.server.set(attempt->previous);
}

}  // namespace

CurrentServer current_server(App& app, std::string_view window_label) {
    if (is_adding_view(app, window_label)) {
        auto shown = shown_server(app.state.servers.get());
        return {std::nullopt, app.config.dev_build, false, app.shell.tray_host_present(), true,
                shown ? std::optional(shown->url_text()) : std::nullopt};
    }
    auto saved = load_server(app);
    auto connected = app.state.server.get();
    auto server = connected ? connected : saved;
    return {server ? std::optional(server->url_text()) : std::nullopt, app.config.dev_build, connected.has_value(),
            app.shell.tray_host_present(), false, std::nullopt};
}

Result<void> connect(App& app, std::string_view window_label, std::string_view url) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    auto server = normalize_server_url(url);
    if (!server) return fail(server.error());
    if (is_adding_view(app, window_label)) return connect_added_server(app, window_label, server.value());
    if (app.state.servers.get().servers.size() >= 2) return replace_shown_listed_server(app, server.value());
    if (auto granted = register_server_capability(app, server.value()); !granted) return granted;

    // A second attempt replaces one that never answered; the server before both stays the
    // one to go back to.
    auto previous = app.state.server.get();
    if (auto earlier = app.state.connecting.get()) previous = earlier->previous;
    app.state.connecting.set(ConnectAttempt{server.value(), previous});
    app.state.server.set(server.value());
    app.state.handoff.set(std::nullopt);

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
    std::optional<ConnectAttempt> answered;
    app.state.connecting.update([&](std::optional<ConnectAttempt>& attempt) {
        if (attempt && !attempt->failed && on_server(attempt->server, url)) answered = std::exchange(attempt, {});
    });
    if (!answered) return;
    // Writing the small file is the only work; it goes off the event loop all the same.
    App copy = app;
    app.tasks.spawn([copy, server = answered->server]() mutable {
        report_failure(save_server(copy, server), "cannot save the server choice");
    });
}

Result<void> change_server(App& app) { return reset_server_choice(app); }

Result<void> add_server_page(App& app) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    // From a connect page with no server behind it there is nothing to keep open.
    if (!app.state.server.get() || app.state.connecting.get()) {
        show_main_window(app);
        return {};
    }
    const auto current = *app.state.server.get();
    std::string view;
    bool started = false;
    app.state.servers.update([&](ServerList& list) {
        if (list.adding) {
            view = *list.adding;
            return;
        }
        // Until now the one server was the window's: the list takes it over as it is, in the
        // view that shows it (the window's first, unless a server beside it was removed).
        if (list.servers.size() < 2) {
            const bool same = list.servers.size() == 1 && list.servers.front().origin == current;
            const auto unread = same ? list.servers.front().unread : 0;
            auto shown_in = list.servers.size() == 1 && !list.servers.front().view.empty()
                                ? list.servers.front().view
                                : std::string(MAIN_WINDOW);
            list.servers = {ListedServer{current, unread, std::move(shown_in), false}};
            list.shown = 0;
        }
        view = free_view_label(list);
        list.adding = view;
        started = true;
    });
    if (started) {
        if (auto granted = grant_view_pages(app, view); !granted) return granted;
        auto added = app.shell.add_view(
            ViewOptions{view, std::string(MAIN_WINDOW), local_page_url(CONNECT_PAGE), load_zoom_level(app, std::nullopt)});
        if (!added) {
            app.state.servers.update([](ServerList& list) { list.adding.reset(); });
            return added;
        }
    }
    ignore_in_passing(app.shell.act_on_window(view, WindowAction::show_view));
    show_server_list(app);
    show_main_window(app);
    return {};
}

Result<void> reset_server_choice(App& app) {
    if (auto allowed = unless_locked(app); !allowed) return allowed;
    give_up_attempt(app);
    // The connect page shows no count: the old server's leaves the badge and the tooltip.
    // With several servers the others' counts stay.
    if (app.state.servers.get().servers.size() >= 2) {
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
