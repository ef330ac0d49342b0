#include "server_choice/server_views.hpp"

#include <algorithm>
#include <utility>

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "presenting/unread_count.hpp"
#include "server_choice/landing_page.hpp"
#include "server_choice/page_processes.hpp"
#include "server_choice/page_zoom.hpp"
#include "server_choice/server_capability.hpp"
#include "server_choice/server_file.hpp"
#include "server_choice/server_list_file.hpp"
#include "server_choice/strip_face.hpp"
#include "shell/local_pages.hpp"
#include "state/command_entry.hpp"

namespace velmo {
namespace {

std::string numbered(std::string_view prefix, std::size_t index) {
    return std::string(prefix).append(std::to_string(index + 1));
}

// The servers the strip shows buttons for, the one being tried in place of another as that
// other.
std::vector<ServerOrigin> strip_servers(const ServerList& list) {
    std::vector<ServerOrigin> servers;
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (!is_attempted(list, i)) {
            servers.push_back(list.servers[i].origin);
        } else if (list.connecting->previous) {
            servers.push_back(list.connecting->previous->origin);
        }
    }
    return servers;
}

std::vector<ServerButton> strip_buttons(App& app, const ServerList& list) {
    std::vector<ServerButton> buttons;
    if (!list.shows_strip()) return buttons;
    const bool locked = app.facts.policy.lock_servers;
    // An added server being tried is the last, and has no place among the others yet.
    const std::size_t count = list.servers.size() - (list.connecting && list.connecting->added ? 1 : 0);
    const auto servers = strip_servers(list);
    for (std::size_t i = 0; i < count; ++i) {
        // A server being tried is not listed yet: an added one has no button, one tried in
        // place of another leaves that one's.
        if (is_attempted(list, i) && !list.connecting->previous) continue;
        const auto& server = is_attempted(list, i) ? *list.connecting->previous : list.servers[i];
        const std::string host = server.origin.url().host();
        ServerButton button;
        button.view = server.view;
        button.initial = strip_letters(server.origin, servers);
        button.colour = strip_colour(server.origin);
        button.tooltip = host;
        button.accessible_name =
            server.unread == 0 ? fill_placeholders(SERVER_BUTTON_NAME, {host})
                               : fill_placeholders(translate(SERVER_BUTTON_NAME_WITH_COUNT), {host, std::to_string(server.unread)});
        button.count = server.unread;
        button.shown = i == list.shown && !list.adding && !(list.connecting && list.connecting->added);
        button.item = numbered(SHOW_SERVER_ITEM_PREFIX, i);
        button.menu.push_back(MenuItem{numbered(SERVER_NAME_ITEM_PREFIX, i), host, false});
        button.menu.push_back(MenuItem{});
        button.menu.push_back(MenuItem{numbered(MOVE_UP_ITEM_PREFIX, i), translate(MOVE_UP_LABEL), i > 0});
        button.menu.push_back(MenuItem{numbered(MOVE_DOWN_ITEM_PREFIX, i), translate(MOVE_DOWN_LABEL), i + 1 < count});
        if (!locked) {
            button.menu.push_back(MenuItem{});
            button.confirmed_item = numbered(REMOVE_ITEM_PREFIX, i);
            button.menu.push_back(MenuItem{button.confirmed_item, translate(REMOVE_SERVER_LABEL)});
            button.question_title = translate(REMOVE_SERVER_TITLE);
            button.question = fill_placeholders(translate(REMOVE_SERVER_QUESTION), {host});
            button.confirm_label = translate(REMOVE_LABEL);
            button.cancel_label = translate(CANCEL_LABEL);
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

void save_shown(App& app, const ServerOrigin& server) {
    report_failure(save_server(app, server), "cannot save the server choice");
}

// The list file and server.json follow the list.
void save_list(App& app, const ServerList& list) {
    report_failure(save_server_list(app, list), "cannot save the list of servers");
    if (auto shown = shown_server(list)) save_shown(app, *shown);
}

std::vector<std::string> listed_origins(const ServerList& list) {
    std::vector<std::string> origins;
    for (const auto& server : list.servers) origins.push_back(server.origin.origin_text());
    return origins;
}

Result<void> open_in_view(App& app, std::string_view view, const ServerOrigin& server) {
    return app.shell.navigate_window(view, first_address(server));
}

// The server's grant on its own view only, and the built-in pages there.
Result<void> grant_server_in_view(App& app, const ServerOrigin& server, std::string_view view) {
    if (auto pages = grant_view_pages(app, view); !pages) return pages;
    return app.grants.add(server_capability(server, app.commands, view));
}

Result<void> add_views(App& app, const std::vector<ViewToAdd>& views) {
    if (views.empty()) return {};
    const auto levels = load_zoom_levels(app);
    for (const auto& view : views) {
        if (view.server) {
            report_failure(app.shell.add_view(ViewOptions{view.view, std::string(MAIN_WINDOW), first_address(*view.server),
                                                          levels.of(view.server->origin_text())}),
                           "cannot open the view of a listed server");
            continue;
        }
        if (auto granted = grant_view_pages(app, view.view); !granted) return granted;
        auto added = app.shell.add_view(
            ViewOptions{view.view, std::string(MAIN_WINDOW), local_page_url(CONNECT_PAGE), levels.level});
        if (!added) return added;
    }
    return {};
}

}  // namespace

Result<void> apply_server_change(App& app, const ServerListChange& change) {
    if (auto added = add_views(app, change.add_views); !added) return added;
    if (change.close_view) ignore_in_passing(app.shell.remove_view(*change.close_view, {}));
    if (const auto& removed = change.removed) {
        app.grants.withdraw(server_capability(removed->origin, app.commands, removed->view).identifier);
        ignore_in_passing(
            app.shell.remove_view(removed->view, change.forget_data ? removed->origin.origin_text() : std::string()));
    }
    if (change.offer_adding_in_tray) ignore_in_passing(app.shell.set_menu_item(add_server_item()));
    Result<void> loaded;
    for (const auto& load : change.loads) {
        if (!load.new_server) {
            ignore_in_passing(open_in_view(app, load.view, load.server));
            continue;
        }
        app.state.handoff.reset();
        auto opened = open_in_view(app, load.view, load.server);
        if (loaded && !opened) loaded = std::move(opened);
        ignore_in_passing(app.shell.set_view_zoom(load.view, load_zoom_level(app, load.server)));
    }
    if (change.show_view) {
        ignore_in_passing(app.shell.act_on_window(*change.show_view, WindowAction::show_view));
        page_shown(app, *change.show_view);
    }
    if (change.save_list) {
        save_list(app, app.state.servers);
    } else if (auto shown = shown_server(app.state.servers); shown && change.save_shown) {
        save_shown(app, *shown);
    }
    if (change.redraw) show_server_list(app);
    return loaded;
}

std::optional<ServerOrigin> server_of_view(App& app, std::string_view view) {
    return server_in_view(app.state.servers, view);
}

std::string shown_view(App& app) { return shown_view(app.state.servers); }

Result<void> grant_view_pages(App& app, std::string_view view) {
    if (view == MAIN_WINDOW) return {};
    const std::string suffix = "-in-" + server_capability_identifier_part(view);
    auto connect_page = permissions_for(app.commands, Caller::connect_page);
    connect_page.insert(connect_page.end(), DEFAULT_PERMISSIONS.begin(), DEFAULT_PERMISSIONS.end());
    for (auto permission : {PERMISSION_CLOSE, PERMISSION_MINIMIZE, PERMISSION_TOGGLE_MAXIMIZE})
        connect_page.emplace_back(permission);
    const Capability capabilities[] = {
        {"main-window" + suffix, {std::string(view)}, {}, true, std::move(connect_page), {std::string(CONNECT_PAGE)}},
        {"unreachable-server" + suffix, {std::string(view)}, {}, true,
         permissions_for(app.commands, Caller::unreachable_page), {std::string(UNREACHABLE_PAGE)}},
        {"stopped-page" + suffix, {std::string(view)}, {}, true, permissions_for(app.commands, Caller::stopped_page),
         {std::string(STOPPED_PAGE)}},
    };
    for (const auto& capability : capabilities) {
        if (auto added = app.grants.add(capability); !added) return added;
    }
    return {};
}

Result<void> grant_listed_server(App& app, const ServerOrigin& server, std::string_view view) {
    if (auto granted = grant_server_in_view(app, server, view); !granted) return granted;
    auto origins = listed_origins(app.state.servers);
    if (std::find(origins.begin(), origins.end(), server.origin_text()) == origins.end())
        origins.push_back(server.origin_text());
    app.state.web_notification_origins = std::move(origins);
    return {};
}

Result<void> open_listed_servers(App& app) {
    auto& list = app.state.servers;
    for (const auto& server : list.servers) {
        if (auto granted = grant_server_in_view(app, server.origin, server.view); !granted) return granted;
    }
    app.state.web_notification_origins = listed_origins(list);
    for (std::size_t i = 0; i < list.servers.size(); ++i) list.servers[i].waiting = i != list.shown;
    show_server_list(app);
    App copy = app;
    app.tasks.post_after(OTHER_SERVERS_LATEST, [copy]() mutable { open_waiting_servers(copy); });
    return {};
}

void open_waiting_servers_soon(App& app) {
    const auto& servers = app.state.servers.servers;
    if (std::none_of(servers.begin(), servers.end(), [](const auto& server) { return server.waiting; })) return;
    App copy = app;
    app.tasks.post_after(OTHER_SERVERS_AFTER_PAGE, [copy]() mutable { open_waiting_servers(copy); });
}

void open_waiting_servers(App& app) { ignore_in_passing(apply_server_change(app, open_waiting_servers(app.state.servers))); }

void show_server_list(App& app) {
    const auto& list = app.state.servers;
    ignore_in_passing(app.shell.show_unread(total_unread(list), servers_tooltip(app.config.product_name, list)));
    ignore_in_passing(app.shell.set_server_strip(MAIN_WINDOW, strip_buttons(app, list)));
}

void show_listed_server(App& app, std::size_t index) {
    ignore_in_passing(apply_server_change(app, show_server(app.state.servers, index)));
}

std::optional<std::string> switch_to_server(App& app, const ServerOrigin& server) {
    const auto index = index_of(app.state.servers, server);
    if (!index) return std::nullopt;
    show_listed_server(app, *index);
    return std::string(view_or_main(app.state.servers.servers[*index].view));
}

void show_listed_server_at(App& app, std::string_view origin_text) {
    const auto& servers = app.state.servers.servers;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (servers[i].origin.origin_text() == origin_text) return show_listed_server(app, i);
    }
}

void show_next_server(App& app) { ignore_in_passing(apply_server_change(app, show_next_server(app.state.servers))); }

void show_previous_server(App& app) {
    ignore_in_passing(apply_server_change(app, show_previous_server(app.state.servers)));
}

void move_listed_server(App& app, std::size_t index, MoveDirection direction) {
    ignore_in_passing(apply_server_change(app, move_server(app.state.servers, index, direction)));
}

void remove_listed_server(App& app, std::size_t index) {
    if (app.facts.policy.lock_servers) return;
    ignore_in_passing(apply_server_change(app, remove_server(app.state.servers, index)));
}

bool is_adding_view(App& app, std::string_view view) {
    const auto& adding = app.state.servers.adding;
    return adding && *adding == view;
}

Result<void> begin_adding_server(App& app) {
    auto change = begin_adding(app.state.servers);
    auto applied = apply_server_change(app, change);
    if (!applied && !change.add_views.empty()) app.state.servers.adding.reset();
    return applied;
}

Result<void> connect_added_server(App& app, std::string_view view, const ServerOrigin& server) {
    if (!index_of(app.state.servers, server)) {
        if (auto granted = grant_listed_server(app, server, view); !granted) return granted;
    }
    return apply_server_change(app, add_server_in_view(app.state.servers, view, server));
}

MenuItem add_server_item() { return MenuItem{std::string(ADD_SERVER_ITEM), translate(ADD_SERVER_LABEL)}; }

void cancel_adding(App& app) { ignore_in_passing(apply_server_change(app, cancel_adding(app.state.servers))); }

Result<void> replace_shown_listed_server(App& app, const ServerOrigin& server) {
    const auto& list = app.state.servers;
    if (list.shown >= list.servers.size()) return {};
    const auto listed = index_of(list, server);
    if (!listed || *listed == list.shown) {
        if (auto granted = grant_listed_server(app, server, list.servers[list.shown].view); !granted) return granted;
    }
    return apply_server_change(app, replace_shown_server(app.state.servers, server));
}

bool note_failure_out_of_sight(App& app, std::string_view view, std::string_view address) {
    auto& list = app.state.servers;
    if (!list.several_listed()) return false;
    auto index = server_of_view(list, view);
    if (!index || *index == list.shown || !on_server(list.servers[*index].origin, address)) return false;
    list.servers[*index].failed = true;
    return true;
}

bool retry_when_shown(App& app, std::string_view view) {
    auto& list = app.state.servers;
    if (!list.several_listed()) return false;
    auto index = server_of_view(list, view_or_main(view));
    if (!index || *index == list.shown) return false;
    list.servers[*index].failed = true;
    return true;
}

void retry_failed_out_of_sight(App& app) {
    std::vector<ListedServer> failed;
    auto& list = app.state.servers;
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (i == list.shown || !list.servers[i].failed) continue;
        list.servers[i].failed = false;
        failed.push_back(list.servers[i]);
    }
    for (const auto& server : failed) ignore_in_passing(open_in_view(app, server.view, server.origin));
}

void set_view_unread(App& app, std::string_view view, std::uint32_t count) {
    auto change = set_view_unread(app.state.servers, view, count);
    if (!app.state.servers.several_listed()) {
        show_unread_count(app, count);
        return;
    }
    ignore_in_passing(apply_server_change(app, change));
}

bool open_on_listed_server(App& app, std::string_view view, std::string_view address) {
    const auto& list = app.state.servers;
    if (!list.several_listed()) return false;
    auto index = server_for_address(list, address);
    if (!index || list.servers[*index].view == view_or_main(view)) return false;
    const std::string target = list.servers[*index].view;
    show_listed_server(app, *index);
    ignore_in_passing(app.shell.navigate_window(target, address));
    return true;
}

std::string show_item_of_view(App& app, std::string_view view) {
    const auto& list = app.state.servers;
    if (!list.several_listed()) return {};
    auto index = server_of_view(list, view_or_main(view));
    if (!index) return {};
    return std::string(SHOW_SERVER_AT_ITEM_PREFIX).append(list.servers[*index].origin.origin_text());
}

}  // namespace velmo
