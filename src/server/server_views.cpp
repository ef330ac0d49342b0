#include "server/server_views.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/dropped_failure.hpp"
#include "base/placeholders.hpp"
#include "server/landing_page.hpp"
#include "server/page_zoom.hpp"
#include "server/server_capability.hpp"
#include "server/server_file.hpp"
#include "server/server_list_file.hpp"
#include "shell/local_pages.hpp"
#include "state/command_entry.hpp"
#include "state/unread_count.hpp"

namespace velmo {
namespace {

std::string view_label(std::size_t number) {
    return std::string(MAIN_WINDOW) + VIEW_LABEL_SEPARATOR + std::to_string(number);
}

bool view_taken(const ServerList& list, std::string_view label) {
    if (list.adding && *list.adding == label) return true;
    return server_of_view(list, label).has_value();
}

std::string numbered(std::string_view prefix, std::size_t index) {
    return std::string(prefix).append(std::to_string(index + 1));
}

std::string initial_of(std::string_view host) {
    for (const char c : host) {
        if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, static_cast<char>(std::toupper(c)));
    }
    return host.empty() ? std::string() : std::string(1, host.front());
}

std::vector<ServerButton> strip_buttons(App& app, const ServerList& list) {
    std::vector<ServerButton> buttons;
    if (!several_servers(list)) return buttons;
    const bool locked = app.facts.policy.lock_servers;
    const std::size_t count = list.servers.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& server = list.servers[i];
        const std::string host = server.origin.url().host();
        ServerButton button;
        button.view = server.view;
        button.initial = initial_of(server.origin.url().hostname());
        button.tooltip = host;
        button.accessible_name =
            server.unread == 0 ? fill_placeholders(SERVER_BUTTON_NAME, {host})
                               : fill_placeholders(translate(SERVER_BUTTON_NAME_WITH_COUNT), {host, std::to_string(server.unread)});
        button.count = server.unread;
        button.shown = i == list.shown && !list.adding;
        button.item = numbered(SHOW_SERVER_ITEM_PREFIX, i);
        button.menu.push_back(MenuItem{numbered(MOVE_UP_ITEM_PREFIX, i), translate(MOVE_UP_LABEL), i > 0});
        button.menu.push_back(MenuItem{numbered(MOVE_DOWN_ITEM_PREFIX, i), translate(MOVE_DOWN_LABEL), i + 1 < count});
        if (!locked) {
            button.menu.push_back(MenuItem{});
            button.confirmed_item = numbered(REMOVE_ITEM_PREFIX, i);
            button.menu.push_back(MenuItem{button.confirmed_item, translate(REMOVE_SERVER_LABEL)});
            button.question = fill_placeholders(translate(REMOVE_SERVER_QUESTION), {host});
            button.confirm_label = translate(REMOVE_LABEL);
            button.cancel_label = translate(CANCEL_LABEL);
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

// The list file and server.json follow the list; the small writes go off the event loop.
void save_list_later(App& app, const ServerList& list) {
    App copy = app;
    app.tasks.spawn([copy, list]() mutable {
        report_failure(save_server_list(copy, list), "cannot save the list of servers");
        if (auto shown = shown_server(list)) report_failure(save_server(copy, shown), "cannot save the server choice");
    });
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

// The server just put in the view becomes the one shown: it loads there, the list is saved
// and the strip follows.
Result<void> show_new_server(App& app, std::string_view view, const ServerOrigin& server, const ServerList& now) {
    app.state.server.set(server);
    app.state.handoff.set(std::nullopt);
    auto opened = open_in_view(app, view, server);
    ignore_in_passing(app.shell.set_view_zoom(view, load_zoom_level(app, server)));
    save_list_later(app, now);
    show_server_list(app);
    return opened;
}

}  // namespace

bool several_servers(const ServerList& list) { return list.servers.size() >= 2 || list.adding.has_value(); }

std::string free_view_label(const ServerList& list) {
    if (!view_taken(list, MAIN_WINDOW)) return std::string(MAIN_WINDOW);
    for (std::size_t number = 2;; ++number) {
        auto label = view_label(number);
        if (!view_taken(list, label)) return label;
    }
}

void assign_views(ServerList& list) {
    for (auto& server : list.servers) server.view.clear();
    if (list.shown < list.servers.size()) list.servers[list.shown].view = std::string(MAIN_WINDOW);
    for (auto& server : list.servers) {
        if (server.view.empty()) server.view = free_view_label(list);
    }
}

std::optional<ServerOrigin> server_of_view(App& app, std::string_view view) {
    const std::string label(view.empty() ? MAIN_WINDOW : view);
    const auto list = app.state.servers.get();
    if (list.servers.size() >= 2) {
        auto index = server_of_view(list, label);
        if (!index) return std::nullopt;
        return list.servers[*index].origin;
    }
    if (list.adding && *list.adding == label) return std::nullopt;
    if (list.servers.size() == 1 && !list.servers.front().view.empty() && list.servers.front().view != label)
        return std::nullopt;
    return app.state.server.get();
}

std::string shown_view(App& app) {
    const auto list = app.state.servers.get();
    if (list.adding) return *list.adding;
    if (list.shown < list.servers.size() && !list.servers[list.shown].view.empty())
        return list.servers[list.shown].view;
    return std::string(MAIN_WINDOW);
}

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
    };
    for (const auto& capability : capabilities) {
        if (auto added = app.grants.add(capability); !added) return added;
    }
    return {};
}

Result<void> grant_listed_server(App& app, const ServerOrigin& server, std::string_view view) {
    if (auto granted = grant_server_in_view(app, server, view); !granted) return granted;
    auto origins = listed_origins(app.state.servers.get());
    if (std::find(origins.begin(), origins.end(), server.origin_text()) == origins.end())
        origins.push_back(server.origin_text());
    ignore_in_passing(app.shell.allow_web_notifications(std::move(origins)));
    return {};
}

Result<void> open_listed_servers(App& app) {
    const auto list = app.state.servers.get();
    for (const auto& server : list.servers) {
        if (auto granted = grant_server_in_view(app, server.origin, server.view); !granted) return granted;
    }
    ignore_in_passing(app.shell.allow_web_notifications(listed_origins(list)));
    app.state.servers.update([](ServerList& now) {
        for (std::size_t i = 0; i < now.servers.size(); ++i) now.servers[i].waiting = i != now.shown;
    });
    show_server_list(app);
    App copy = app;
    app.tasks.spawn_after(OTHER_SERVERS_LATEST, [copy]() mutable { open_waiting_servers(copy); });
    return {};
}

void open_waiting_servers_soon(App& app) {
    const auto list = app.state.servers.get();
    if (std::none_of(list.servers.begin(), list.servers.end(), [](const auto& server) { return server.waiting; }))
        return;
    App copy = app;
    app.tasks.spawn_after(OTHER_SERVERS_AFTER_PAGE, [copy]() mutable { open_waiting_servers(copy); });
}

void open_waiting_servers(App& app) {
    std::vector<ListedServer> waiting;
    app.state.servers.update([&](ServerList& list) {
        for (auto& server : list.servers) {
            if (!server.waiting) continue;
            server.waiting = false;
            waiting.push_back(server);
        }
    });
    if (waiting.empty()) return;
    const auto levels = load_zoom_levels(app);
    for (const auto& server : waiting) {
        report_failure(app.shell.add_view(ViewOptions{server.view, std::string(MAIN_WINDOW), first_address(server.origin),
                                                      levels.of(server.origin.origin_text())}),
                       "cannot open the view of a listed server");
    }
    // The strip follows the new views (their icons, once their pages have them).
    show_server_list(app);
}

void show_server_list(App& app) {
    const auto list = app.state.servers.get();
    ignore_in_passing(app.shell.show_unread(total_unread(list), servers_tooltip(app.config.product_name, list)));
    ignore_in_passing(app.shell.set_server_strip(MAIN_WINDOW, strip_buttons(app, list)));
}

void show_listed_server(App& app, std::size_t index) {
    open_waiting_servers(app);
    cancel_adding(app);
    std::optional<ListedServer> shown;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        if (!show_server(list, index)) return;
        shown = list.servers[index];
        list.servers[index].failed = false;
        now = list;
    });
    if (!shown) return;
    // A page that failed out of sight is tried again now; failing again, it gets the page
    // about the unreachable server like any shown one.
    if (shown->failed) ignore_in_passing(open_in_view(app, shown->view, shown->origin));
    ignore_in_passing(app.shell.act_on_window(shown->view, WindowAction::show_view));
    app.state.server.set(shown->origin);
    save_list_later(app, now);
    show_server_list(app);
}

void show_listed_server_at(App& app, std::string_view origin_text) {
    const auto list = app.state.servers.get();
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (list.servers[i].origin.origin_text() == origin_text) return show_listed_server(app, i);
    }
}

void show_next_server(App& app) {
    auto list = app.state.servers.get();
    if (list.servers.size() < 2) return;
    show_listed_server(app, (list.shown + 1) % list.servers.size());
}

void show_previous_server(App& app) {
    auto list = app.state.servers.get();
    if (list.servers.size() < 2) return;
    show_listed_server(app, (list.shown + list.servers.size() - 1) % list.servers.size());
}

void move_listed_server(App& app, std::size_t index, MoveDirection direction) {
    bool moved = false;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        moved = move_server(list, index, direction);
        now = list;
    });
    if (!moved) return;
    save_list_later(app, now);
    show_server_list(app);
}

void remove_listed_server(App& app, std::size_t index) {
    if (app.facts.policy.lock_servers) return;
    // Its view forgets the server's data.
    open_waiting_servers(app);
    std::optional<ListedServer> removed;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        if (list.servers.size() < 2 || index >= list.servers.size()) return;
        removed = list.servers[index];
        remove_server(list, index);
        now = list;
    });
    if (!removed) return;
    app.grants.withdraw(server_capability(removed->origin, app.commands, removed->view).identifier);
    // The engine keeps cookies by host name, as the web does: another listed server on the
    // same host (on another port) shares them and stays signed in.
    const auto host = removed->origin.url().hostname();
    const bool shared = std::any_of(now.servers.begin(), now.servers.end(),
                                    [&](const ListedServer& server) { return server.origin.url().hostname() == host; });
    ignore_in_passing(app.shell.remove_view(removed->view, shared ? std::string() : removed->origin.origin_text()));
    if (auto shown = shown_server(now)) {
        if (!now.adding)
            ignore_in_passing(app.shell.act_on_window(now.servers[now.shown].view, WindowAction::show_view));
        app.state.server.set(shown);
    }
    save_list_later(app, now);
    show_server_list(app);
}

bool is_adding_view(App& app, std::string_view view) {
    const auto list = app.state.servers.get();
    return list.adding && *list.adding == view;
}

Result<void> connect_added_server(App& app, std::string_view view, const ServerOrigin& server) {
    if (auto listed = index_of(app.state.servers.get(), server)) {
        show_listed_server(app, *listed);
        return {};
    }
    if (auto granted = grant_listed_server(app, server, view); !granted) return granted;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        const auto index = add_server(list, server);
        list.servers[index].view = std::string(view);
        list.adding.reset();
        now = list;
    });
    // From the second server on, the tray offers adding too.
    ignore_in_passing(app.shell.set_menu_item(add_server_item()));
    return show_new_server(app, view, server, now);
}

MenuItem add_server_item() { return MenuItem{std::string(ADD_SERVER_ITEM), translate(ADD_SERVER_LABEL)}; }

void cancel_adding(App& app) {
    std::optional<std::string> adding;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        adding = std::exchange(list.adding, std::nullopt);
        now = list;
    });
    if (!adding) return;
    ignore_in_passing(app.shell.remove_view(*adding, {}));
    if (now.shown < now.servers.size())
        ignore_in_passing(app.shell.act_on_window(now.servers[now.shown].view, WindowAction::show_view));
    show_server_list(app);
}

Result<void> replace_shown_listed_server(App& app, const ServerOrigin& server) {
    const auto before = app.state.servers.get();
    if (before.shown >= before.servers.size()) return {};
    const std::string view = before.servers[before.shown].view;
    if (auto listed = index_of(before, server); listed && *listed != before.shown) {
        // Listed already: its own view shows it, and this view goes back to its server.
        ignore_in_passing(open_in_view(app, view, before.servers[before.shown].origin));
        show_listed_server(app, *listed);
        return {};
    }
    if (auto granted = grant_listed_server(app, server, view); !granted) return granted;
    ServerList now;
    app.state.servers.update([&](ServerList& list) {
        replace_shown_server(list, server);
        now = list;
    });
    return show_new_server(app, view, server, now);
}

bool note_failure_out_of_sight(App& app, std::string_view view, std::string_view address) {
    bool noted = false;
    app.state.servers.update([&](ServerList& list) {
        if (list.servers.size() < 2) return;
        auto index = server_of_view(list, view);
        if (!index || *index == list.shown || !on_server(list.servers[*index].origin, address)) return;
        list.servers[*index].failed = true;
        noted = true;
    });
    return noted;
}

bool retry_when_shown(App& app, std::string_view view) {
    bool later = false;
    app.state.servers.update([&](ServerList& list) {
        if (list.servers.size() < 2) return;
        auto index = server_of_view(list, view.empty() ? MAIN_WINDOW : view);
        if (!index || *index == list.shown) return;
        list.servers[*index].failed = true;
        later = true;
    });
    return later;
}

void retry_failed_out_of_sight(App& app) {
    std::vector<ListedServer> failed;
    app.state.servers.update([&](ServerList& list) {
        for (std::size_t i = 0; i < list.servers.size(); ++i) {
            if (i == list.shown || !list.servers[i].failed) continue;
            list.servers[i].failed = false;
            failed.push_back(list.servers[i]);
        }
    });
    for (const auto& server : failed) ignore_in_passing(open_in_view(app, server.view, server.origin));
}

void set_view_unread(App& app, std::string_view view, std::uint32_t count) {
    const std::string label(view.empty() ? MAIN_WINDOW : view);
    bool several = false;
    app.state.servers.update([&](ServerList& list) {
        several = list.servers.size() >= 2;
        if (auto index = server_of_view(list, label)) {
            list.servers[*index].unread = count;
        } else if (list.servers.size() == 1) {
            list.servers.front().unread = count;
        }
    });
    if (!several) {
        show_unread_count(app, count);
        return;
    }
    show_server_list(app);
}

bool open_on_listed_server(App& app, std::string_view view, std::string_view address) {
    const std::string label(view.empty() ? MAIN_WINDOW : view);
    const auto list = app.state.servers.get();
    if (list.servers.size() < 2) return false;
    auto index = server_for_address(list, address);
    if (!index || list.servers[*index].view == label) return false;
    show_listed_server(app, *index);
    ignore_in_passing(app.shell.navigate_window(list.servers[*index].view, address));
    return true;
}

std::string show_item_of_view(App& app, std::string_view view) {
    const auto list = app.state.servers.get();
    if (list.servers.size() < 2) return {};
    auto index = server_of_view(list, view.empty() ? MAIN_WINDOW : view);
    if (!index) return {};
    return std::string(SHOW_SERVER_AT_ITEM_PREFIX).append(list.servers[*index].origin.origin_text());
}

}  // namespace velmo
