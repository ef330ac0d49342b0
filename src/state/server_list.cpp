#include "state/server_list.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace velmo {
namespace {

std::string view_label(std::size_t number) {
    return std::string(MAIN_WINDOW) + VIEW_LABEL_SEPARATOR + std::to_string(number);
}

bool view_taken(const ServerList& list, std::string_view label) {
    if (list.adding && *list.adding == label) return true;
    return server_of_view(list, label).has_value();
}

// The later change's work follows the earlier's.
void follow_with(ServerListChange& change, ServerListChange later) {
    for (auto& view : later.add_views) change.add_views.push_back(std::move(view));
    if (later.close_view) change.close_view = std::move(later.close_view);
    if (later.removed) {
        change.removed = std::move(later.removed);
        change.forget_data = later.forget_data;
    }
    for (auto& load : later.loads) change.loads.push_back(std::move(load));
    if (later.show_view) change.show_view = std::move(later.show_view);
    change.save_list = change.save_list || later.save_list;
    change.save_shown = change.save_shown || later.save_shown;
    change.redraw = change.redraw || later.redraw;
    change.offer_adding_in_tray = change.offer_adding_in_tray || later.offer_adding_in_tray;
}

// Turning to another server gives up one that has not answered: the view it was tried in
// goes back to the server it replaced.
ServerListChange leave_attempt(ServerList& list) {
    if (!list.connecting) return {};
    const bool in_place = !list.connecting->added && list.connecting->previous;
    auto change = cancel_connection(list);
    if (in_place) {
        const auto& back = list.servers[list.shown];
        change.loads.push_back(ServerLoad{back.view, back.origin, true});
    }
    return change;
}

}  // namespace

std::optional<std::size_t> index_of(const ServerList& list, const ServerOrigin& server) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (list.servers[i].origin == server) return i;
    }
    return std::nullopt;
}

std::optional<ServerOrigin> shown_server(const ServerList& list) {
    if (list.shown >= list.servers.size()) return std::nullopt;
    return list.servers[list.shown].origin;
}

std::optional<std::size_t> server_for_address(const ServerList& list, std::string_view address) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (on_server(list.servers[i].origin, address)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> server_of_view(const ServerList& list, std::string_view view) {
    for (std::size_t i = 0; i < list.servers.size(); ++i) {
        if (list.servers[i].view == view) return i;
    }
    return std::nullopt;
}

std::optional<ServerOrigin> server_in_view(const ServerList& list, std::string_view view) {
    const auto label = view_or_main(view);
    if (list.several_listed()) {
        auto index = server_of_view(list, label);
        if (!index) return std::nullopt;
        return list.servers[*index].origin;
    }
    if (list.adding && *list.adding == label) return std::nullopt;
    if (list.servers.size() == 1 && !list.servers.front().view.empty() && list.servers.front().view != label)
        return std::nullopt;
    return shown_server(list);
}

std::string shown_view(const ServerList& list) {
    if (list.adding) return *list.adding;
    if (list.shown < list.servers.size() && !list.servers[list.shown].view.empty())
        return list.servers[list.shown].view;
    return std::string(MAIN_WINDOW);
}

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

std::uint32_t total_unread(const ServerList& list) {
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t total = 0;
    for (const auto& server : list.servers) total = server.unread > most - total ? most : total + server.unread;
    return total;
}

std::size_t add_server(ServerList& list, ServerOrigin server) {
    auto found = index_of(list, server);
    if (!found) {
        list.servers.push_back(ListedServer{std::move(server), 0, {}, false});
        found = list.servers.size() - 1;
    }
    list.shown = *found;
    return *found;
}

ServerListChange add_server_in_view(ServerList& list, std::string_view view, ServerOrigin server) {
    if (auto listed = index_of(list, server)) return show_server(list, *listed);
    ConnectAttempt attempt{server, {}, std::nullopt, true, list.shown};
    list.servers.push_back(ListedServer{server, 0, std::string(view), false});
    list.shown = list.servers.size() - 1;
    // The connect page's view is the new server's while it is tried.
    list.adding.reset();
    list.connecting = std::move(attempt);
    ServerListChange change;
    change.loads.push_back(ServerLoad{std::string(view), std::move(server), true});
    return change;
}

ServerListChange remove_server(ServerList& list, std::size_t index) {
    // Its view forgets the server's data, so it must be there.
    auto change = open_waiting_servers(list);
    if (is_attempted(list, index)) return change;
    follow_with(change, leave_attempt(list));
    if (!list.several_listed() || index >= list.servers.size()) return change;
    auto removed = list.servers[index];
    list.servers.erase(list.servers.begin() + static_cast<std::ptrdiff_t>(index));
    if (list.shown > index) {
        --list.shown;
    } else if (list.shown == index && list.shown >= list.servers.size()) {
        list.shown = list.servers.size() - 1;
    }
    const auto host = removed.origin.url().hostname();
    change.forget_data = std::none_of(list.servers.begin(), list.servers.end(),
                                      [&](const ListedServer& server) { return server.origin.url().hostname() == host; });
    change.removed = std::move(removed);
    if (!list.adding) change.show_view = list.servers[list.shown].view;
    change.save_list = true;
    change.redraw = true;
    return change;
}

ServerListChange move_server(ServerList& list, std::size_t index, MoveDirection direction) {
    // A server being tried has no place in the list yet.
    if (list.connecting || index >= list.servers.size()) return {};
    if (direction == MoveDirection::up && index == 0) return {};
    if (direction == MoveDirection::down && index + 1 >= list.servers.size()) return {};
    const std::size_t other = direction == MoveDirection::up ? index - 1 : index + 1;
    std::swap(list.servers[index], list.servers[other]);
    if (list.shown == index) {
        list.shown = other;
    } else if (list.shown == other) {
        list.shown = index;
    }
    ServerListChange change;
    change.save_list = true;
    change.redraw = true;
    return change;
}

ServerListChange show_server(ServerList& list, std::size_t index) {
    auto change = open_waiting_servers(list);
    if (index != list.shown) follow_with(change, leave_attempt(list));
    follow_with(change, cancel_adding(list));
    if (index >= list.servers.size() || index == list.shown) return change;
    list.shown = index;
    auto& shown = list.servers[index];
    // A page that failed out of sight is tried again now; failing again, it gets the page
    // about the unreachable server like any shown one.
    if (shown.failed) change.loads.push_back(ServerLoad{shown.view, shown.origin, false});
    shown.failed = false;
    change.show_view = shown.view;
    change.save_list = true;
    change.redraw = true;
    return change;
}

ServerListChange show_next_server(ServerList& list) {
    if (!list.several_listed()) return {};
    return show_server(list, (list.shown + 1) % list.servers.size());
}

ServerListChange show_previous_server(ServerList& list) {
    if (!list.several_listed()) return {};
    return show_server(list, (list.shown + list.servers.size() - 1) % list.servers.size());
}

ServerListChange replace_shown_server(ServerList& list, ServerOrigin server) {
    ServerListChange change;
    if (list.shown >= list.servers.size()) {
        add_server(list, std::move(server));
        change.save_list = true;
        change.redraw = true;
        return change;
    }
    const auto& before = list.servers[list.shown];
    if (auto listed = index_of(list, server); listed && *listed != list.shown) {
        // Its own view shows it, and this view goes back to its server.
        change.loads.push_back(ServerLoad{before.view, before.origin, false});
        follow_with(change, show_server(list, *listed));
        return change;
    }
    const std::string view = before.view;
    begin_connection(list, server);
    change.loads.push_back(ServerLoad{view, std::move(server), true});
    return change;
}

ServerListChange begin_adding(ServerList& list) {
    // From a connect page with no server behind it there is nothing to keep open.
    if (list.shown >= list.servers.size() || list.connecting) return {};
    ServerListChange change;
    change.redraw = true;
    if (list.adding) {
        change.show_view = *list.adding;
        return change;
    }
    // Until now the one server was the window's: it stays in the view that shows it (the
    // window's first, unless a server beside it was removed).
    if (!list.several_listed()) {
        auto& one = list.servers.front();
        one = ListedServer{one.origin, one.unread, one.view.empty() ? std::string(MAIN_WINDOW) : one.view, false};
    }
    const auto view = free_view_label(list);
    list.adding = view;
    change.add_views.push_back(ViewToAdd{view, std::nullopt});
    change.show_view = view;
    return change;
}

ServerListChange cancel_adding(ServerList& list) {
    if (!list.adding) return {};
    ServerListChange change;
    change.close_view = std::exchange(list.adding, std::nullopt);
    if (list.shown < list.servers.size()) change.show_view = list.servers[list.shown].view;
    change.redraw = true;
    return change;
}

ServerListChange open_waiting_servers(ServerList& list) {
    ServerListChange change;
    for (auto& server : list.servers) {
        if (!server.waiting) continue;
        server.waiting = false;
        change.add_views.push_back(ViewToAdd{server.view, server.origin});
    }
    // The strip follows the new views (their icons, once their pages have them).
    change.redraw = !change.add_views.empty();
    return change;
}

ServerListChange begin_connection(ServerList& list, ServerOrigin server) {
    // A second attempt replaces one that never answered; what was before both stays.
    ConnectAttempt attempt{server, {}, std::nullopt, false, 0};
    if (list.connecting) {
        attempt = std::move(*list.connecting);
        attempt.server = server;
    } else if (list.shown < list.servers.size()) {
        attempt.previous = list.servers[list.shown];
    }
    if (list.shown < list.servers.size()) {
        auto& shown = list.servers[list.shown];
        shown = ListedServer{server, 0, std::move(shown.view), false};
    } else {
        add_server(list, server);
    }
    list.connecting = std::move(attempt);
    return {};
}

bool on_attempted_server(const ServerList& list, std::string_view address) {
    return list.connecting && on_server(list.connecting->server, address);
}

bool is_attempted(const ServerList& list, std::size_t index) { return list.connecting && index == list.shown; }

ServerListChange confirm_connection(ServerList& list, std::string_view address) {
    if (!on_attempted_server(list, address)) return {};
    const bool added = list.connecting->added;
    list.connecting.reset();
    ServerListChange change;
    if (added || list.several_listed()) {
        change.save_list = true;
        change.redraw = true;
        change.offer_adding_in_tray = added;
    } else {
        change.save_shown = true;
    }
    return change;
}

ServerListChange cancel_connection(ServerList& list) {
    auto attempt = std::exchange(list.connecting, std::nullopt);
    if (!attempt || list.shown >= list.servers.size()) return {};
    ServerListChange change;
    change.redraw = list.shows_strip();
    if (attempt->added) {
        // Its view shows the page for adding a server again.
        list.adding = list.servers[list.shown].view;
        list.servers.erase(list.servers.begin() + static_cast<std::ptrdiff_t>(list.shown));
        list.shown = std::min(attempt->back_to, list.servers.size() - 1);
        change.redraw = true;
    } else if (attempt->previous) {
        list.servers[list.shown] = std::move(*attempt->previous);
    } else {
        list.servers.erase(list.servers.begin() + static_cast<std::ptrdiff_t>(list.shown));
        list.shown = 0;
    }
    return change;
}

ServerListChange set_unread(ServerList& list, const ServerOrigin& server, std::uint32_t count) {
    auto found = index_of(list, server);
    if (!found || list.servers[*found].unread == count) return {};
    list.servers[*found].unread = count;
    ServerListChange change;
    change.redraw = true;
    return change;
}

ServerListChange set_view_unread(ServerList& list, std::string_view view, std::uint32_t count) {
    if (auto index = server_of_view(list, view_or_main(view))) {
        list.servers[*index].unread = count;
    } else if (list.servers.size() == 1) {
        list.servers.front().unread = count;
    }
    ServerListChange change;
    change.redraw = list.several_listed();
    return change;
}

}  // namespace velmo
